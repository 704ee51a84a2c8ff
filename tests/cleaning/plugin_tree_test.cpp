// The plug-in tree without a window: check rules, group states, default selection, selection by
// text, inversion, counting and the search.
#include <gtest/gtest.h>

#include "cleaning/plugin_tree.h"
#include "tests/cleaning/plugins_fixture.h"

namespace vxtest {
namespace {

using namespace vx::cleaning;

TPActionInfo plugin(const QString& name, int autoActivate = 0, const QStringList& actions = {}) {
    auto* a = new TActionInfo;
    a->ActionName = name;
    a->AutoActivate = autoActivate;
    a->lActions = actions;
    return a;
}

TPluginNode* addPlugin(TPluginTree& tree, TPluginNode* root, const QString& name, int autoActivate = 0,
                       const QStringList& actions = {}) {
    return tree.AddChild(root, name, DefaultPluginImage, TTreeItemData{true, 0, plugin(name, autoActivate, actions)});
}

// System: A (auto), B; Papierkorb: one bin; Tweak: T1, T2; Linux (90000): S1.
struct SmallTree : ::testing::Test {
    void SetUp() override {
        system = tree.AddRoot(QStringLiteral("System"), 3, pcSystem);
        a = addPlugin(tree, system, QStringLiteral("Cookies A"), 1, {QStringLiteral("file|delete|/x/*.tmp")});
        b = addPlugin(tree, system, QStringLiteral("Verlauf B"));
        bins = tree.AddRoot(QStringLiteral("Papierkorb"), 4, pcRecycleBin);
        bin = tree.AddChild(bins, QStringLiteral("/ [ohne Name]"), RecycleBinImage, TTreeItemData{false, pcRecycleBin, nullptr});
        tweak = tree.AddRoot(QStringLiteral("Tweak"), 22, pcTweak);
        t1 = addPlugin(tree, tweak, QStringLiteral("Tweak Eins"), 1);
        t2 = addPlugin(tree, tweak, QStringLiteral("Tweak Zwei"));
        scripts = tree.AddRoot(QStringLiteral("Linux-Desktop"), 8, pcScripts);
        s1 = addPlugin(tree, scripts, QStringLiteral("Skript"), 0, {QStringLiteral("wait|cookie jar")});
    }
    TPluginTree tree;
    TPluginNode *system, *a, *b, *bins, *bin, *tweak, *t1, *t2, *scripts, *s1;
};

TEST_F(SmallTree, TheModelShowsCaptionsStatesAndImagesAsRoles) {
    EXPECT_EQ(tree.rowCount(), 4);
    const QModelIndex sys = tree.index(0, 0);
    EXPECT_EQ(sys.data().toString(), QStringLiteral("System"));
    EXPECT_EQ(tree.rowCount(sys), 2);
    const QModelIndex second = tree.index(1, 0, sys);
    EXPECT_EQ(tree.NodeOf(second), b);
    EXPECT_EQ(tree.parent(second), sys);
    EXPECT_EQ(second.data(TPluginTree::StateRole).toInt(), StateUnchecked);
    EXPECT_EQ(second.data(TPluginTree::ImageIndexRole).toInt(), DefaultPluginImage);
    // Not Qt's check state: the view never toggles a node by itself.
    EXPECT_FALSE(second.data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(tree.flags(second) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(tree.IndexOf(s1), tree.index(0, 0, tree.index(3, 0)));
}

TEST_F(SmallTree, ClicksCheckAndUncheckByTheRules) {
    EXPECT_TRUE(tree.ClickState(a).isEmpty());
    EXPECT_EQ(a->StateIndex, StateChecked);
    EXPECT_EQ(system->StateIndex, StatePartly);
    EXPECT_TRUE(tree.ClickState(b).isEmpty());
    EXPECT_EQ(system->StateIndex, StateChecked);
    tree.ClickState(a);
    EXPECT_EQ(a->StateIndex, StateUnchecked);
    EXPECT_EQ(system->StateIndex, StatePartly) << "a sibling is still checked";
    tree.ClickState(b);
    EXPECT_EQ(system->StateIndex, StateUnchecked);
    // A root takes its children along.
    tree.ClickState(system);
    EXPECT_EQ(a->StateIndex, StateChecked);
    EXPECT_EQ(b->StateIndex, StateChecked);
    tree.ClickState(system);
    EXPECT_EQ(a->StateIndex, StateUnchecked);
    EXPECT_EQ(b->StateIndex, StateUnchecked);
    // A partly checked node unchecks on a click.
    tree.SetState(bins, StatePartly);
    tree.ClickState(bins);
    EXPECT_EQ(bins->StateIndex, StateUnchecked);
}

TEST_F(SmallTree, TweakAndScriptCategoriesWarnAndCheckOnlySingleLeaves) {
    const QString message = tree.ClickState(tweak);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Die Kategorie Tweak enthält Plugins, die Funktionen ")));
    EXPECT_TRUE(message.contains(QStringLiteral("möglichst nicht automatisch ausführen!")));
    EXPECT_EQ(tweak->StateIndex, StateUnchecked);
    EXPECT_EQ(t1->StateIndex, StateUnchecked) << "the root checks nothing";
    const QString leaf = tree.ClickState(t1);
    EXPECT_TRUE(leaf.startsWith(QStringLiteral("Die Kategorie Tweak Eins enthält Plugins")));
    EXPECT_EQ(t1->StateIndex, StateChecked) << "the leaf stays checked";
    EXPECT_EQ(tweak->StateIndex, StateUnchecked) << "the parent is not recomputed";

    EXPECT_TRUE(tree.ClickState(scripts).startsWith(QStringLiteral("Die Kategorie Linux-Desktop enthält Script Plugins")));
    EXPECT_EQ(scripts->StateIndex, StateUnchecked);
    EXPECT_TRUE(tree.ClickState(s1).contains(QStringLiteral("möglichst nur einzeln ausführen!")));
    EXPECT_EQ(s1->StateIndex, StateChecked);
    // Unchecking a leaf there shows nothing.
    EXPECT_TRUE(tree.ClickState(s1).isEmpty());
}

TEST_F(SmallTree, DefaultSelectionFollowsAutoActivateAndLeavesBinsAlone) {
    tree.SetState(bin, StateChecked);
    tree.SetState(b, StateChecked);
    tree.ApplyDefaultPluginSelection();
    tree.UpdatePluginGroupStates();
    EXPECT_EQ(a->StateIndex, StateChecked);
    EXPECT_EQ(b->StateIndex, StateUnchecked);
    EXPECT_EQ(t1->StateIndex, StateChecked);
    EXPECT_EQ(s1->StateIndex, StateUnchecked);
    EXPECT_EQ(bin->StateIndex, StateChecked);
    EXPECT_EQ(system->StateIndex, StatePartly);
    EXPECT_EQ(bins->StateIndex, StateChecked);
    EXPECT_EQ(tweak->StateIndex, StatePartly);
    EXPECT_EQ(scripts->StateIndex, StateUnchecked);
    TPluginNode* empty = tree.AddRoot(QStringLiteral("Import"), 5, pcImport);
    empty->StateIndex = StateChecked;
    tree.UpdatePluginGroupStates();
    EXPECT_EQ(empty->StateIndex, StateUnchecked) << "a root without children";
}

TEST_F(SmallTree, SelectionByTextChecksUnchecksAndReplaces) {
    tree.SelectPluginsByText(QStringLiteral("cookie"), true, true);
    EXPECT_EQ(a->StateIndex, StateChecked);
    EXPECT_EQ(system->StateIndex, StatePartly);
    tree.SetState(t2, StateChecked);
    tree.SelectPluginsByText(QStringLiteral("TWEAK"), false, true);
    EXPECT_EQ(t2->StateIndex, StateUnchecked);
    EXPECT_EQ(a->StateIndex, StateChecked);
    tree.SelectPluginsByText(QStringLiteral("zwei"), true, false);
    EXPECT_EQ(t2->StateIndex, StateChecked);
    EXPECT_EQ(a->StateIndex, StateUnchecked);
    EXPECT_EQ(tweak->StateIndex, StatePartly);
    // An empty text is contained in no name: "++" and "--" change nothing, "+" unchecks all.
    tree.SetState(bin, StateChecked);
    tree.UpdatePluginGroupStates();
    const std::vector<int> before = tree.States();
    tree.SelectPluginsByText(QString(), true, true);
    tree.SelectPluginsByText(QString(), false, true);
    EXPECT_EQ(tree.States(), before);
    tree.SelectPluginsByText(QString(), true, false);
    for (TPluginNode* n : {a, b, t1, t2, s1}) EXPECT_EQ(n->StateIndex, StateUnchecked);
    EXPECT_EQ(bin->StateIndex, StateChecked) << "recycle bins are no plug-ins";
}

TEST_F(SmallTree, InversionFlipsRootsAndChildrenButKeepsAPartlyCheckedRoot) {
    tree.SetState(a, StateChecked);
    tree.SetState(system, StatePartly);
    tree.SetState(b, StatePartly);
    tree.SetState(tweak, StateChecked);
    tree.InvertTreeSelection();
    EXPECT_EQ(system->StateIndex, StatePartly);
    EXPECT_EQ(a->StateIndex, StateUnchecked);
    EXPECT_EQ(b->StateIndex, StateChecked) << "a child in state 3 becomes 2";
    EXPECT_EQ(tweak->StateIndex, StateUnchecked);
    EXPECT_EQ(t1->StateIndex, StateChecked);
    EXPECT_EQ(bins->StateIndex, StateChecked);
    EXPECT_EQ(bin->StateIndex, StateChecked);
    tree.SetAllTreeNodesState(false);
    for (int s : tree.States()) EXPECT_EQ(s, StateUnchecked);
    tree.SetAllTreeNodesState(true);
    for (int s : tree.States()) EXPECT_EQ(s, StateChecked);
}

TEST_F(SmallTree, CountingByLevel) {
    tree.SetState(a, StateChecked);
    tree.SetState(bin, StateChecked);
    tree.SetState(t1, StatePartly);
    int checked = 42;
    EXPECT_EQ(tree.CountTreeNodes(1, checked), 6);
    EXPECT_EQ(checked, 2);
    EXPECT_EQ(tree.CountTreeNodes(0, checked), 4);
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(tree.CountTreeNodes(-1, checked), 10);
    EXPECT_EQ(checked, 0);
}

TEST_F(SmallTree, StateChangesReachTheViewsAsStateRole) {
    QList<QModelIndex> changed;
    QObject::connect(&tree, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                         EXPECT_TRUE(roles.contains(TPluginTree::StateRole));
                         for (int r = from.row(); r <= to.row(); ++r) changed << from.siblingAtRow(r);
                     });
    tree.ClickState(a);
    EXPECT_TRUE(changed.contains(tree.IndexOf(a)));
    EXPECT_TRUE(changed.contains(tree.IndexOf(system)));
}

TEST(SearchText, PositionsCaseAndWholeWords) {
    TSearchRecord s;
    s.Text = QStringLiteral("cook");
    EXPECT_EQ(MatchSearchText(s, QStringLiteral("Cookies")), -1) << "only a search of the page";
    s.DialogBasedSearch = true;
    EXPECT_EQ(MatchSearchText(s, QStringLiteral("Cookies")), 1);
    EXPECT_EQ(MatchSearchText(s, QStringLiteral("Flash Cookies")), 7);
    EXPECT_LE(MatchSearchText(s, QStringLiteral("Verlauf")), 0);
    EXPECT_EQ(MatchSearchText(s, QString()), -1);
    s.CaseSensitive = true;
    EXPECT_LE(MatchSearchText(s, QStringLiteral("Cookies")), 0);
    s.CaseSensitive = false;
    s.WholeWord = true;
    EXPECT_EQ(MatchSearchText(s, QStringLiteral("Cookies")), -1);
    EXPECT_EQ(MatchSearchText(s, QStringLiteral("a cook!")), 3);
}

TEST_F(SmallTree, SearchWalksForwardAndBackAndOptionallyInScripts) {
    TSearchRecord s;
    s.Text = QStringLiteral("WEI");
    s.DialogBasedSearch = true;
    EXPECT_EQ(SearchPluginTree(tree, s, nullptr, true, false, false), t2) << "backwards from the end";
    EXPECT_EQ(SearchPluginTree(tree, s, nullptr, true, true, false), t2);
    s.Text = QStringLiteral("tweak");
    TPluginNode* first = SearchPluginTree(tree, s, nullptr, true, true, false);
    EXPECT_EQ(first, tweak);
    TPluginNode* next = SearchPluginTree(tree, s, first, false, true, false);
    EXPECT_EQ(next, t1);
    EXPECT_EQ(SearchPluginTree(tree, s, next, false, true, false), t2);
    EXPECT_EQ(SearchPluginTree(tree, s, t2, false, true, false), nullptr);
    EXPECT_EQ(SearchPluginTree(tree, s, t2, false, false, false), t1);
    EXPECT_EQ(SearchPluginTree(tree, s, nullptr, false, true, false), nullptr) << "no selection, not from the start";
    // In the script: the action lines of plug-ins; the bin on the way does not end the walk.
    s.Text = QStringLiteral("jar");
    EXPECT_EQ(SearchPluginTree(tree, s, nullptr, true, true, false), nullptr);
    EXPECT_EQ(SearchPluginTree(tree, s, nullptr, true, true, true), s1);
    s.Text.clear();
    EXPECT_EQ(SearchPluginTree(tree, s, nullptr, true, true, true), nullptr);
}

}  // namespace
}  // namespace vxtest
