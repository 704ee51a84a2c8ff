// Tree profiles: the file as written, a round trip into a tree with one plug-in more, partly
// checked lines, captions holding "=", the encodings a file may come in, and what counts as
// unchecked.
#include <gtest/gtest.h>

#include <QFile>

#include "base/string_list.h"
#include "cleaning/tree_profile.h"
#include "tests/cleaning/plugins_fixture.h"

namespace vxtest {
namespace {

using namespace vx::cleaning;

TPluginNode* addPlugin(TPluginTree& tree, TPluginNode* root, const QString& name) {
    auto* a = new TActionInfo;
    a->ActionName = name;
    return tree.AddChild(root, name, DefaultPluginImage, TTreeItemData{true, 0, a});
}

// System: A, B; Papierkorb: C [System]; Internet: the plug-ins given.
void build(TPluginTree& tree, const QStringList& internet = {QStringLiteral("Cookies")}) {
    TPluginNode* system = tree.AddRoot(QStringLiteral("System"), 3, pcSystem);
    addPlugin(tree, system, QStringLiteral("A"));
    addPlugin(tree, system, QStringLiteral("B"));
    TPluginNode* bins = tree.AddRoot(QStringLiteral("Papierkorb"), 4, pcRecycleBin);
    tree.AddChild(bins, QStringLiteral("C [System]"), RecycleBinImage, TTreeItemData{false, pcRecycleBin, nullptr});
    TPluginNode* net = tree.AddRoot(QStringLiteral("Internet"), 6, pcInternet);
    for (const QString& name : internet) addPlugin(tree, net, name);
}

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeBytes(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString profile(const char* name) { return q(Sandbox::current().tmpDir()) + QLatin1Char('/') + QLatin1String(name); }

TEST(TreeProfile, WritesTheNameThenEveryNodeInTreeOrderWithCrLf) {
    TPluginTree tree;
    build(tree);
    tree.SetState(nodeAt(tree, QStringLiteral("System\\A")), StateChecked);
    tree.SetState(nodeAt(tree, QStringLiteral("System")), StatePartly);
    const QString file = profile("p.ppr");
    SaveTreeProfile(tree, file, QStringLiteral("CONST1"));
    EXPECT_EQ(bytesOf(file), QByteArray("Standard\r\nSystem=1\r\nSystem\\A=2\r\nSystem\\B=0\r\nPapierkorb=0\r\n"
                                        "Papierkorb\\C [System]=0\r\nInternet=0\r\nInternet\\Cookies=0\r\n"));
    SaveTreeProfile(tree, file, QStringLiteral("Mein Profil"));
    EXPECT_TRUE(bytesOf(file).startsWith("Mein Profil\r\n"));
    EXPECT_EQ(GetNodePath(nodeAt(tree, QStringLiteral("Papierkorb\\C [System]"))), QStringLiteral("Papierkorb\\C [System]"));
}

TEST(TreeProfile, RoundTripIntoATreeWithOnePluginMore) {
    TPluginTree saved;
    build(saved);
    saved.SetAllTreeNodesState(true);
    const QString file = profile("all.ppr");
    SaveTreeProfile(saved, file, QStringLiteral("CONST1"));

    TPluginTree grown;
    build(grown, {QStringLiteral("Cookies"), QStringLiteral("Neu")});
    LoadTreeProfile(grown, file);
    EXPECT_EQ(nodeAt(grown, QStringLiteral("Internet\\Neu"))->StateIndex, StateUnchecked);
    grown.ForEach([&](TPluginNode& node) {
        if (node.Caption != QLatin1String("Neu")) {
            EXPECT_EQ(node.StateIndex, StateChecked) << node.Caption.toStdString();
        }
    });
    EXPECT_EQ(nodeAt(grown, QStringLiteral("Internet"))->StateIndex, StateChecked) << "roots as saved";
}

TEST(TreeProfile, OneMeansPartlyCheckedForRootsAndLeaves) {
    TPluginTree tree;
    build(tree);
    const QString file = profile("partly.ppr");
    writeBytes(file, "Standard\r\nSystem=1\r\nSystem\\A=1\r\nsystem\\b=2\r\n");
    LoadTreeProfile(tree, file);
    EXPECT_EQ(nodeAt(tree, QStringLiteral("System"))->StateIndex, StatePartly);
    EXPECT_EQ(nodeAt(tree, QStringLiteral("System\\A"))->StateIndex, StatePartly);
    EXPECT_EQ(nodeAt(tree, QStringLiteral("System\\B"))->StateIndex, StateChecked) << "paths compare without case";
    // And back: a root in state 3 is written "=1".
    SaveTreeProfile(tree, file, QStringLiteral("CONST1"));
    EXPECT_TRUE(bytesOf(file).contains("\r\nSystem=1\r\nSystem\\A=1\r\n"));
}

TEST(TreeProfile, CaptionsHoldingEqualsComeBack) {
    TPluginTree tree;
    build(tree, {QStringLiteral("a=b"), QStringLiteral("x==")});
    nodeAt(tree, QStringLiteral("Internet\\a=b"))->StateIndex = StateChecked;
    nodeAt(tree, QStringLiteral("Internet\\x=="))->StateIndex = StatePartly;
    const QString file = profile("eq.ppr");
    SaveTreeProfile(tree, file, QStringLiteral("CONST1"));
    EXPECT_TRUE(bytesOf(file).contains("Internet\\a=b=2\r\n"));
    tree.SetAllTreeNodesState(false);
    LoadTreeProfile(tree, file);
    EXPECT_EQ(nodeAt(tree, QStringLiteral("Internet\\a=b"))->StateIndex, StateChecked);
    EXPECT_EQ(nodeAt(tree, QStringLiteral("Internet\\x=="))->StateIndex, StatePartly);
}

// A caption with a line break in it (a lone CR or LF in a plug-in's name) keeps its node on one
// line: no stray line names the neighbour whose name the caption begins with.
TEST(TreeProfile, ALineBreakInACaptionStaysOnOneLine) {
    TPluginTree tree;
    build(tree, {QStringLiteral("Na\rme"), QStringLiteral("Na"), QStringLiteral("Ve\nrlauf")});
    nodeAt(tree, QStringLiteral("Internet\\Na"))->StateIndex = StateChecked;
    nodeAt(tree, QStringLiteral("Internet\\Ve\nrlauf"))->StateIndex = StateChecked;
    const QString file = profile("breaks.ppr");
    SaveTreeProfile(tree, file, QStringLiteral("CONST1"));
    EXPECT_EQ(bytesOf(file).count("\r\n"), 10);
    EXPECT_EQ(bytesOf(file).count('\r'), 10);
    tree.SetAllTreeNodesState(false);
    LoadTreeProfile(tree, file);
    EXPECT_EQ(nodeAt(tree, QStringLiteral("Internet\\Na"))->StateIndex, StateChecked);
    EXPECT_EQ(nodeAt(tree, QStringLiteral("Internet\\Na\rme"))->StateIndex, StateUnchecked);
    EXPECT_EQ(nodeAt(tree, QStringLiteral("Internet\\Ve\nrlauf"))->StateIndex, StateChecked);
}

TEST(TreeProfile, OtherValuesMissingLinesAndUnknownNodesUncheck) {
    TPluginTree tree;
    build(tree, {QStringLiteral("Cookies"), QStringLiteral("Cache"), QStringLiteral("Verlauf"), QStringLiteral("Formulare")});
    tree.SetAllTreeNodesState(true);
    const QString file = profile("values.ppr");
    writeBytes(file, "Standard\r\nInternet\\Cookies=3\r\nInternet\\Cache=\r\nInternet\\Verlauf\r\n"
                     "Internet\\Formulare=2\r\nInternet\\Formulare=0\r\nGibt\\es nicht=2\r\nSystem=2\r\n");
    LoadTreeProfile(tree, file);
    for (const char* path : {"Internet\\Cookies", "Internet\\Cache", "Internet\\Verlauf", "System\\A", "Papierkorb", "Internet"})
        EXPECT_EQ(nodeAt(tree, QLatin1String(path))->StateIndex, StateUnchecked) << path;
    EXPECT_EQ(nodeAt(tree, QStringLiteral("Internet\\Formulare"))->StateIndex, StateChecked) << "the first line counts";
    EXPECT_EQ(nodeAt(tree, QStringLiteral("System"))->StateIndex, StateChecked) << "not recomputed from its children";
    // A file without node lines unchecks the whole tree.
    writeBytes(file, "Standard\r\n");
    LoadTreeProfile(tree, file);
    for (int s : tree.States()) EXPECT_EQ(s, StateUnchecked);
}

TEST(TreeProfile, ReadsByByteOrderMarkElseUtf8ElseWindows1252) {
    TPluginTree tree;
    build(tree, {QStringLiteral("Temporäre Dateien")});
    const QString file = profile("enc.ppr");
    const auto stateAfter = [&](const QByteArray& bytes) {
        tree.SetAllTreeNodesState(false);
        writeBytes(file, bytes);
        LoadTreeProfile(tree, file);
        return nodeAt(tree, QStringLiteral("Internet\\Temporäre Dateien"))->StateIndex;
    };
    EXPECT_EQ(stateAfter("Standard\r\nInternet\\Tempor\xc3\xa4re Dateien=2\r\n"), StateChecked) << "UTF-8";
    EXPECT_EQ(stateAfter("Standard\r\nInternet\\Tempor\xe4re Dateien=2\r\n"), StateChecked) << "Windows-1252";
    EXPECT_EQ(stateAfter("\xef\xbb\xbfStandard\r\nInternet\\Tempor\xc3\xa4re Dateien=2\r\n"), StateChecked) << "UTF-8 mark";
    QByteArray utf16("\xff\xfe", 2);
    const QString text = QStringLiteral("Standard\r\nInternet\\Temporäre Dateien=2\n");
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(stateAfter(utf16), StateChecked) << "UTF-16 mark, LF only";
    // Written as UTF-8 without a mark.
    SaveTreeProfile(tree, file, QStringLiteral("CONST1"));
    EXPECT_TRUE(bytesOf(file).startsWith("Standard\r\n"));
    EXPECT_TRUE(bytesOf(file).contains("Tempor\xc3\xa4re Dateien=2\r\n"));
}

TEST(TreeProfile, AFileThatCannotBeWrittenRaises) {
    TPluginTree tree;
    build(tree);
    EXPECT_THROW(SaveTreeProfile(tree, profile("no/such/folder/p.ppr"), QStringLiteral("CONST1")),
                 vx::base::EFCreateError);
    EXPECT_THROW(LoadTreeProfile(tree, profile("missing.ppr")), vx::base::EFOpenError);
}

}  // namespace
}  // namespace vxtest
