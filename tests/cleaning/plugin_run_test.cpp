// Plug-in runs with an engine whose lines are recorded instead of run: which leaves run, a cancel
// inside a line, the profile of a run and the one before it, the shutdown leaf, recycle bins.
#include <gtest/gtest.h>

#include <QFile>

#include "cleaning/plugin_run.h"
#include "cleaning/tree_profile.h"
#include "tests/cleaning/plugins_fixture.h"

namespace vxtest {
namespace {

using namespace vx::cleaning;

class PluginRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Every "wait" line is recorded with the item it belongs to; the window's cancel is what
        // the engine's OnBeforeAction asks, as the frame binds it.
        engine->SetActionHandler(atWait, [this](TMagicCleaner& e, const QString& line, const QStringList*) {
            ran << e.CurrentActionName() + QLatin1Char(':') + line.section(QLatin1Char('|'), 1) +
                       (e.Report() ? QStringLiteral(" (sim)") : QString());
            frame.events << QStringLiteral("line:") + line.section(QLatin1Char('|'), 1);
            if (onLine) onLine(line);
            return true;
        });
        engine->OnBeforeAction = [this](const QString&, TActionTyp) {
            return frame.cancel.load() || frame.flags.FbCancelAllPlugins.load();
        };
        system = tree.AddRoot(QStringLiteral("System"), 3, pcSystem);
        a = add(system, QStringLiteral("A"), {QStringLiteral("wait|a1"), QStringLiteral("wait|a2")});
        b = add(system, QStringLiteral("B"), {QStringLiteral("wait|b1")});
        bins = tree.AddRoot(QStringLiteral("Papierkorb"), 4, pcRecycleBin);
        bin = tree.AddChild(bins, QStringLiteral("/mnt/x [Daten]"), RecycleBinImage, TTreeItemData{false, pcRecycleBin, nullptr});
        bin->DriveRoot = QStringLiteral("/mnt/x/");
        tools = tree.AddRoot(QStringLiteral("Werkzeuge"), 25, pcTools);
        shutdown = add(tools, QStringLiteral("Shutdown System"), {QStringLiteral("wait|s1")});
        c = add(tools, QStringLiteral("C"), {QStringLiteral("wait|c1")});
    }

    TPluginNode* add(TPluginNode* root, const QString& name, const QStringList& lines) {
        auto* action = new TActionInfo;
        action->ActionName = name;
        action->lActions = lines;
        return tree.AddChild(root, name, DefaultPluginImage, TTreeItemData{true, 0, action});
    }

    bool run(bool simulate, const QString& profileFile = QString()) {
        TPluginRunContext context{tree, *engine, frame,
                                  [this](const QString& text, int image, int kind) {
                                      frame.AddLogEntryEx(text, image, QString(), false, false, kind);
                                  },
                                  false, currentProfile, [this] { ++profileShown; }};
        return ExecutePluginTree(context, simulate, profileFile);
    }

    RecordedEngine engine;
    PluginsStandIn frame;
    TPluginTree tree;
    QStringList ran;
    std::function<void(const QString&)> onLine;
    QString currentProfile = QStringLiteral("/data/PluginStatus.plg");
    int profileShown = 0;
    TPluginNode *system, *a, *b, *bins, *bin, *tools, *shutdown, *c;
};

TEST_F(PluginRun, OnlyCheckedLeavesRunInTreeOrder) {
    tree.SetState(system, StateChecked);  // a category alone runs nothing
    tree.SetState(b, StateChecked);
    tree.SetState(c, StateChecked);
    tree.SetState(a, StatePartly);  // a partly checked leaf counts as unchecked
    EXPECT_TRUE(run(false));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("B:b1"), QStringLiteral("C:c1")}));
    EXPECT_TRUE(frame.logged(QStringLiteral("0|14|Plugin B: START")));
    EXPECT_TRUE(frame.logged(QStringLiteral("0|14|Plugin B: ENDE")));
    EXPECT_FALSE(frame.interrupted);
    EXPECT_FALSE(engine->Report()) << "the engine's own mode comes back";
    EXPECT_EQ(frame.shutdowns, 0);
}

TEST_F(PluginRun, ASimulationReportsOnlyAndARecycleBinGoesToTheWindow) {
    tree.SetState(a, StateChecked);
    tree.SetState(bin, StateChecked);
    run(true);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("A:a1 (sim)"), QStringLiteral("A:a2 (sim)")}));
    EXPECT_TRUE(frame.events.contains(QStringLiteral("bin:/mnt/x/:1")));
    EXPECT_TRUE(frame.logged(QStringLiteral("0|4|Lösche Papierkorb /mnt/x/: START")));
    EXPECT_TRUE(frame.logged(QStringLiteral("0|4|Lösche Papierkorb: ENDE")));
}

TEST_F(PluginRun, ACancelDuringALineEndsTheRunAfterThatLine) {
    tree.SetAllTreeNodesState(true);
    tree.SetState(shutdown, StateUnchecked);
    // "Abbruch" while a1 runs: the window's cancel only (the after-line handler leaves it set).
    onLine = [this](const QString& line) {
        if (line.endsWith(QLatin1String("a1"))) frame.cancel = true;
    };
    run(false);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("A:a1")}));
    EXPECT_TRUE(engine.logs.contains(QStringLiteral("Abbruch durch Nutzer")));
    EXPECT_TRUE(frame.interrupted);
    EXPECT_FALSE(frame.cancel);
    EXPECT_FALSE(frame.flags.FbCancelAllPlugins);
    // The general cancel sets both flags; it ends the run at the same place.
    ran.clear();
    onLine = [this](const QString& line) {
        if (line.endsWith(QLatin1String("a2"))) frame.cancel = frame.flags.FbCancelAllPlugins = true;
    };
    run(false);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("A:a1"), QStringLiteral("A:a2")}));
    // A stopped wipe stops the walk at the next node.
    ran.clear();
    onLine = [this](const QString& line) {
        if (line.endsWith(QLatin1String("b1"))) frame.shredderCanceled = true;
    };
    run(false);
    EXPECT_EQ(ran.last(), QStringLiteral("B:b1"));
    EXPECT_TRUE(frame.interrupted);
    EXPECT_FALSE(frame.shredderCanceled);
}

TEST_F(PluginRun, TheShutdownLeafPowersOffOnceAfterEverythingElse) {
    tree.SetState(shutdown, StateChecked);
    tree.SetState(c, StateChecked);
    tree.SetState(a, StateChecked);
    frame.busy = true;
    run(false);
    ASSERT_EQ(frame.shutdowns, 1);
    EXPECT_EQ(frame.events.last(), QStringLiteral("shutdown"));
    EXPECT_TRUE(frame.events.contains(QStringLiteral("line:c1")));
    EXPECT_FALSE(frame.busy) << "nothing waits for the run";
    // Refused: the user reads why.
    frame.shutdownWorks = false;
    run(false);
    EXPECT_EQ(frame.shutdowns, 2);
    EXPECT_TRUE(frame.logged(QStringLiteral("2|-1|Der Rechner konnte nicht heruntergefahren werden: logind sagt nein")));
}

TEST_F(PluginRun, ASimulatedShutdownIsARowAndACancelledRunNeverShutsDown) {
    tree.SetState(shutdown, StateChecked);
    run(true);
    EXPECT_EQ(frame.shutdowns, 0);
    EXPECT_EQ(frame.log.last(), QStringLiteral("0|14|Shutdown System"));
    onLine = [this](const QString&) { frame.cancel = true; };
    tree.SetState(c, StateChecked);
    run(false);
    EXPECT_EQ(frame.shutdowns, 0);
    frame.log.clear();
    run(true);
    EXPECT_FALSE(frame.logged(QStringLiteral("|14|Shutdown System"))) << "cancelled: no row either";
}

TEST_F(PluginRun, AProfileCountsForTheRunOnlyAndTheSelectionBeforeComesBack) {
    tree.SetState(a, StateChecked);
    const std::vector<int> before = tree.States();
    const QString task = q(Sandbox::current().tmpDir()) + QStringLiteral("/task.ppr");
    {
        QFile f(task);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Standard\r\nSystem\\B=2\r\nWerkzeuge\\C=1\r\n");
    }
    // The profile of before does not even exist: it still comes back.
    currentProfile = QStringLiteral("/nowhere/gone.ppr");
    QString during;
    onLine = [&](const QString&) { during = currentProfile; };
    run(false, task);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("B:b1")})) << "C at 1 is partly checked: it does not run";
    EXPECT_EQ(during, task);
    EXPECT_EQ(currentProfile, QStringLiteral("/nowhere/gone.ppr"));
    EXPECT_EQ(tree.States(), before);
    EXPECT_EQ(profileShown, 2);
    // A profile file that does not exist is ignored: the tree's selection runs.
    ran.clear();
    run(false, QStringLiteral("/nowhere/task.ppr"));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("A:a1"), QStringLiteral("A:a2")}));
    EXPECT_EQ(profileShown, 2);
}

TEST_F(PluginRun, AnAdminOnlyImageWithoutRightsRunsNothing) {
    a->ImageIndex = 29;
    tree.SetState(a, StateChecked);
    run(false);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(frame.logged(QStringLiteral("2|-1|Zur Ausführung des Plug Ins A benötigt Vellumtrex Rirozere Administratorrechte")));
    EXPECT_EQ(GetOnlineItemCode(bin), 18);
    EXPECT_EQ(GetOnlineItemCode(a), 0);
    EXPECT_EQ(GetOnlineItemCode(system), 0);
}

}  // namespace
}  // namespace vxtest
