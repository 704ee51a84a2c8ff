// The space maker's copies of the chosen plug-ins: which nodes it takes, and that the copies
// outlive a reload of the tree.
#include <gtest/gtest.h>

#include "app/frame/space_maker_plugins.h"
#include "cleaning/plugin_tree.h"

namespace vc = vx::cleaning;

TEST(SpaceMakerPlugins, ChecksAndDefaultsChooseTheCopiesWhichOutliveTheTree) {
    vc::TPluginTree tree;
    vc::TPluginNode* root = tree.AddRoot("Kategorie", 0, 1);
    const auto add = [&](const QString& name, int autoActivate, bool checked) {
        auto* action = new vc::TActionInfo;
        action->ActionName = name;
        action->AutoActivate = autoActivate;
        action->lActions = {"; " + name};
        vc::TPluginNode* node = tree.AddChild(root, name, 8, {true, 0, action});
        tree.SetState(node, checked ? vc::StateChecked : vc::StateUnchecked);
    };
    add("empfohlen", 1, true);
    add("gewaehlt", 0, true);
    add("aus", 1, false);
    vx::app::TRoomMakerPlugins recommended(tree, false, nullptr);
    vx::app::TRoomMakerPlugins all(tree, true, nullptr);
    ASSERT_EQ(recommended.Count(), 1);
    EXPECT_EQ(recommended.Action(0).ActionName, "empfohlen");
    ASSERT_EQ(all.Count(), 2);
    EXPECT_EQ(all.Action(1).ActionName, "gewaehlt");

    tree.Clear();  // a reload frees the tree's records
    EXPECT_EQ(all.Action(1).lActions, QStringList{"; gewaehlt"});
    int ran = 0;
    EXPECT_EQ(all.Clean(0, QDateTime::currentDateTime(), [] { return false; }, [&](const QString&) { ++ran; }) >= 0, true);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(all.Collect(0, QDateTime::currentDateTime(), [] { return true; }), 0);  // stopped before the first
}
