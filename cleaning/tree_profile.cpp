#include "cleaning/tree_profile.h"

#include <QHash>

#include "base/string_list.h"
#include "resources/quillmark_resource_strings.h"

namespace vx::cleaning {

QString GetNodePath(const TPluginNode* Node) {
    QString path;
    for (const TPluginNode* n = Node; n; n = n->Parent)
        path = path.isEmpty() ? n->Caption : n->Caption + QLatin1Char('\\') + path;
    return path;
}

namespace {

// A node's path as its line holds it: a line break inside a caption (a lone CR from a plug-in file)
// would end the line early, leave a stray line that names another node, and lose the state.
QString profilePath(const TPluginNode* Node) {
    QString path = GetNodePath(Node);
    path.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return path;
}

}  // namespace

void SaveTreeProfile(const TPluginTree& Tree, const QString& FileName, const QString& ProfileName) {
    vx::base::TStringList lines;
    lines.Add(ProfileName == QLatin1String("CONST1") ? QString::fromUtf8(vx::res::sTreeProfileStandard)
                                                      : ProfileName);
    Tree.ForEach([&](TPluginNode& node) {
        const char* digit = node.StateIndex == StateChecked ? "=2"
                            : node.StateIndex == StatePartly ? "=1"
                                                             : "=0";
        lines.Add(profilePath(&node) + QLatin1String(digit));
    });
    lines.SetLineBreak(QStringLiteral("\r\n"));
    lines.SetWriteBOM(false);
    lines.SaveToFile(FileName, vx::base::TextEncoding::Utf8);
}

void LoadTreeProfile(TPluginTree& Tree, const QString& FileName) {
    vx::base::TStringList lines;
    lines.LoadFromFile(FileName, vx::base::TextEncoding::Auto);
    // The first line of a path counts; the profile name is a line like the others.
    QHash<QString, QString> values;
    for (int i = 0; i < lines.Count(); ++i) {
        const QString& line = lines.Strings(i);
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        const QString path = (eq < 0 ? line : line.left(eq)).toCaseFolded();
        if (!values.contains(path)) values.insert(path, eq < 0 ? QString() : line.mid(eq + 1).trimmed());
    }
    std::vector<int> states;
    Tree.ForEach([&](TPluginNode& node) {
        const QString value = values.value(profilePath(&node).toCaseFolded());
        states.push_back(value == QLatin1String("2")   ? StateChecked
                         : value == QLatin1String("1") ? StatePartly
                                                       : StateUnchecked);
    });
    Tree.SetStates(states);
}

}  // namespace vx::cleaning
