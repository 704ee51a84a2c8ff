// A saved selection of the plug-ins page (tree profile). The first line of the input names three
// plug-ins (split at "|"), the rest is the profile: whatever both hold, the states a profile gives
// come back unchanged from the profile the page saves of them.
#include <QStringList>

#include <cstdlib>
#include <exception>
#include <vector>

#include "cleaning/tree_profile.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace vx::cleaning;

void build(TPluginTree& tree, const QStringList& names) {
    TPluginNode* system = tree.AddRoot(QStringLiteral("System"), 3, pcSystem);
    TPluginNode* net = tree.AddRoot(QStringLiteral("Internet"), 6, pcInternet);
    int i = 0;
    for (const QString& name : names) {
        auto* action = new TActionInfo;
        action->ActionName = name;
        tree.AddChild(i++ % 2 ? net : system, name, DefaultPluginImage, TTreeItemData{true, 0, action});
    }
}

std::vector<int> states(const TPluginTree& tree) {
    std::vector<int> out;
    tree.ForEach([&](TPluginNode& node) { out.push_back(node.StateIndex); });
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = bytes.indexOf('\n');
    const QStringList names = QString::fromUtf8(bytes.left(newline < 0 ? 0 : newline))
                                  .split(QLatin1Char('|'))
                                  .mid(0, 3);
    const QByteArray profile = newline < 0 ? bytes : bytes.mid(newline + 1);
    const QString file = QString::fromStdString(vxfuzz::asFile(
        "profile.plg", reinterpret_cast<const uint8_t*>(profile.constData()), size_t(profile.size())));
    const QString saved = QString::fromStdString(vxfuzz::scratchFolder() + "/saved.plg");
    try {
        TPluginTree first;
        build(first, names);
        LoadTreeProfile(first, file);
        SaveTreeProfile(first, saved, QStringLiteral("Fuzz"));
        TPluginTree second;
        build(second, names);
        LoadTreeProfile(second, saved);
        if (states(first) != states(second)) abort();
    } catch (const std::exception&) {
    }
    return 0;
}
