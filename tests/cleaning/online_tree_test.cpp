// The online-traces tree and its runs without widgets: the roots a system gets, the click rules,
// the code and browser-set tables through cleaners that only record their calls, the gathered
// Internet Explorer/Edge call, a cancel in the middle, and the fields of tasks.
#include <gtest/gtest.h>

#include "cleaning/online_tree.h"
#include "cleaning/plugin_run.h"
#include "tests/cleaning/plugins_fixture.h"

namespace vxtest {
namespace {

using namespace vx::cleaning;

QList<int> childIds(const TPluginNode* root) {
    QList<int> ids;
    for (const auto& child : root->Children) ids << child->Data.ID;
    return ids;
}

TEST(OnlineTree, TheRootsFollowTheSystemAndTheBrowsersFound) {
    TPluginTree tree;
    BuildOnlineTree(tree, true, false);
    EXPECT_EQ(rootCaptions(tree), QStringList{QStringLiteral("Edge/Explorer")}) << "no Opera root without its folder";
    EXPECT_EQ(childIds(tree.Root(0)), (QList<int>{701, 702, 703, 704, 705, 706, 707, 708, 709, 710, 711}));

    BuildOnlineTree(tree, false, true);
    AddFirefoxProfilesToOnlineTree(tree, {{QStringLiteral("default"), QStringLiteral("/h/.mozilla/firefox/a.default/")},
                                          {QStringLiteral("Arbeit"), QStringLiteral("/srv/arbeit/")}});
    AddChromeToOnlineTree(tree);
    EXPECT_EQ(rootCaptions(tree), (QStringList{QStringLiteral("Explorer"), QStringLiteral("Opera"),
                                               QStringLiteral("Firefox Profil (default)"),
                                               QStringLiteral("Firefox Profil (Arbeit)"), QStringLiteral("Google Chrome")}));
    EXPECT_EQ(childIds(tree.Root(0)), (QList<int>{101, 102, 103, 105, 106, 108, 109, 110, 111, 112, 113}));
    EXPECT_EQ(tree.Root(1)->Children.front()->Caption, QStringLiteral("Verlauf Download-History"));
    EXPECT_EQ(childIds(tree.Root(2)), childIds(tree.Root(3))) << "every Firefox profile has the same items";
    EXPECT_EQ(childIds(tree.Root(2)), (QList<int>{401, 402, 403, 404, 406, 405, 407, 408, 409}));
    EXPECT_EQ(childIds(tree.Root(4)), (QList<int>{500, 501, 502, 503, 507, 508, 504, 505, 506, 509}));
    EXPECT_EQ(FirefoxProfileNameOf(tree.Root(3)), QStringLiteral("Arbeit"));
    tree.ForEach([](TPluginNode& node) {
        EXPECT_EQ(node.StateIndex, StateUnchecked);
        EXPECT_EQ(node.ImageIndex, (node.Parent ? node.Parent : &node)->ImageIndex) << node.Caption.toStdString();
        EXPECT_FALSE(node.Data.IsAction);
    });

    // One Opera leaf checked: the root is partly checked and the watchers count Opera as chosen.
    EXPECT_FALSE(IsOperaSelected(tree));
    tree.ClickState(nodeAt(tree, QStringLiteral("Opera\\Cookies")));
    EXPECT_EQ(tree.Root(1)->StateIndex, StatePartly);
    EXPECT_TRUE(IsOperaSelected(tree));
    EXPECT_FALSE(IsFirefoxSelected(tree));
    tree.ClickState(nodeAt(tree, QStringLiteral("Firefox Profil (Arbeit)\\Cache")));
    EXPECT_TRUE(IsFirefoxSelected(tree)) << "the second profile's root counts too";
    EXPECT_TRUE(!IsExplorerSelected(tree, false) && !IsChromeSelected(tree) && !IsEdgeSelected(tree));
    tree.ClickState(tree.Root(0));
    EXPECT_TRUE(IsExplorerSelected(tree, false));
}

TEST(OnlineTree, CodesBrowsersAndBitsFollowTheirTables) {
    TPluginTree tree;
    BuildOnlineTree(tree, false, true);
    AddFirefoxProfilesToOnlineTree(tree, {{QStringLiteral("p"), QStringLiteral("/p/")}});
    AddChromeToOnlineTree(tree);
    TPluginTree edge;
    BuildOnlineTree(edge, true, false);
    struct Case {
        TPluginTree* Tree;
        const char* Path;
        int Code;
    };
    const Case cases[] = {{&tree, "Explorer\\Verlauf", 28},          {&tree, "Explorer\\Formulardaten", 32},
                          {&tree, "Explorer\\Eingegebene Adressen", 39}, {&tree, "Opera\\Verlauf Download-History", 8},
                          {&tree, "Opera\\FavIcons", 11},            {&tree, "Opera\\Lokaler Speicher", 16},
                          {&tree, "Firefox Profil (p)\\Download-History", 22},
                          {&tree, "Firefox Profil (p)\\Formulare + Passwörter", 25},
                          {&tree, "Google Chrome\\Verlauf", 40},     {&tree, "Google Chrome\\Cache", 43},
                          {&tree, "Google Chrome\\Download-History", 48},
                          {&tree, "Firefox Profil (p)\\Website-Daten", 60},
                          {&tree, "Google Chrome\\Website-Daten", 61},
                          {&edge, "Edge/Explorer\\Verlauf", 49},     {&edge, "Edge/Explorer\\Formulardaten", 53},
                          {&edge, "Edge/Explorer\\Eingegebene Adressen", 59},
                          {&tree, "Opera", 0}};
    for (const Case& c : cases) {
        TPluginNode* node = nodeAt(*c.Tree, QString::fromUtf8(c.Path));
        ASSERT_NE(node, nullptr) << c.Path;
        EXPECT_EQ(GetOnlineItemCode(node), c.Code) << c.Path;
    }
    EXPECT_EQ(GetOnlineItemCode(nullptr), 0);

    int web = -1, tracks = -1;
    EXPECT_TRUE(ExplorerItemFlags(53, web, tracks));
    EXPECT_EQ(std::pair(web, tracks), std::pair(0, 64)) << "Edge's form data like Explorer's (32)";
    EXPECT_TRUE(ExplorerItemFlags(52, web, tracks));
    EXPECT_EQ(std::pair(web, tracks), std::pair(8, 0)) << "Edge lists its download history fourth";
    EXPECT_FALSE(ExplorerItemFlags(39, web, tracks));
    EXPECT_FALSE(IsGatheredExplorerCode(31));
    EXPECT_FALSE(IsGatheredExplorerCode(59));

    // (browser set, code) -> may run; codes of no browser run for every set.
    const std::tuple<int, int, bool> sets[] = {{1, 19, true}, {2, 19, true},  {3, 19, false}, {2, 43, false},
                                               {4, 43, true}, {5, 8, true},   {4, 8, false},  {3, 50, true},
                                               {2, 50, false}, {8, 19, false}, {2, 18, true},  {9, 0, true}};
    for (const auto& [set, code, allowed] : sets) EXPECT_EQ(BrowserSetAllows(set, code), allowed) << set << "/" << code;
}

TEST(OnlineTree, TaskFieldsAndKeywords) {
    const std::tuple<QStringList, bool, QString, QString, bool> tasks[] = {
        {{"Verzeichnis", " /tmp/x ", " *.tmp;*.log ", " rec "}, true, "/tmp/x", "*.tmp;*.log", true},
        {{"Verzeichnis", "/tmp/x", "*.tmp", "REC"}, true, "/tmp/x", "*.tmp", true},
        {{"Verzeichnis", "/tmp/x", "*.tmp"}, true, "/tmp/x", "*.tmp", false},
        {{"Verzeichnis", "/tmp/x", "*.tmp", "recursive"}, true, "/tmp/x", "*.tmp", false},
        {{"Verzeichnis", "/tmp/x"}, false, "", "", false},
        {{"Verzeichnis", "/tmp/x", "  "}, false, "", "", false},
    };
    for (const auto& [params, ok, folder, masks, recursive] : tasks) {
        TDirectoryTask task;
        EXPECT_EQ(ParseDirectoryTask(params, task), ok) << params.join('|').toStdString();
        if (!ok) continue;
        EXPECT_EQ(task.Folder, folder);
        EXPECT_EQ(task.Masks, masks);
        EXPECT_EQ(task.Recursive, recursive) << params.join('|').toStdString();
    }
    const std::pair<const char*, int> kinds[] = {{"Online", 1},    {"onlineFF", 2}, {"OnlineGC-Arbeit", 4},
                                                 {"ONLINEEX", 3},  {"onlineop", 5}, {"onlinex", 1}};
    for (const auto& [word, kind] : kinds) EXPECT_EQ(OnlineProfileKind(QString::fromLatin1(word)), kind) << word;
}

// Runs of the online tree with cleaners that record their calls.
class OnlineRun : public ::testing::Test {
protected:
    void SetUp() override {
        BuildOnlineTree(tree, false, true);
        AddFirefoxProfilesToOnlineTree(tree, {{QStringLiteral("a"), QStringLiteral("/p/a/")},
                                              {QStringLiteral("b"), QStringLiteral("/p/b/")}});
        AddChromeToOnlineTree(tree);
        hooks.FirefoxProfileFolder = [](const TPluginNode* root) {
            return QStringLiteral("/p/") + FirefoxProfileNameOf(root) + QLatin1Char('/');
        };
        hooks.ChromeBasePath = QStringLiteral("/c");
        hooks.OperaMainPath = QStringLiteral("/o/");
        hooks.RunBrowserCleaner = [this](int code, const QString& folder, bool simulate) {
            calls << QStringLiteral("%1 %2%3").arg(code).arg(folder, simulate ? QStringLiteral(" sim") : QString());
            if (onCleaner) onCleaner(code);
            return code != 16;  // no cleaner for Opera's local storage
        };
        hooks.CleanInternetExplorer = [this](bool simulate, int web, int tracks) {
            calls << QStringLiteral("IE %1 %2 %3").arg(simulate).arg(web).arg(tracks);
        };
        hooks.CleanTypedURLs = [this](bool simulate) { calls << QStringLiteral("typed %1").arg(simulate); };
    }
    void check(const char* path) { tree.ClickState(nodeAt(tree, QString::fromUtf8(path))); }
    TPluginRunContext context() {
        TPluginRunContext run{tree, *engine, frame,
                              [this](const QString& text, int image, int kind) {
                                  frame.AddLogEntryEx(text, image, QString(), false, false, kind);
                              },
                              false, profile, {}};
        run.Online = &hooks;
        return run;
    }

    // The window's bars ("action/overall", -1 leaves a bar alone; "!" before a position set while
    // no run owned the overall bar) and the line above them.
    struct Frame : PluginsStandIn {
        QStringList progress;
        int owners = 0;
        void SetProgressPositions(double Action, double Overall) override {
            progress << (owners > 0 ? QString() : QStringLiteral("!")) + QString::number(Action) + QLatin1Char('/') +
                            QString::number(Overall);
        }
        void OwnOverallBar(bool Own) override { owners += Own ? 1 : -1; }
        void SetCurrentActionInfo(const QString& Text) override { progress << Text; }
    };
    RecordedEngine engine;
    Frame frame;
    TPluginTree tree;
    TOnlineRunHooks hooks;
    QString profile;
    QStringList calls;
    std::function<void(int)> onCleaner;
};

TEST_F(OnlineRun, ExplorerItemsGoTogetherInOneCallAfterEveryOtherBrowser) {
    check("Explorer\\Cache");
    check("Explorer\\Passwörter");
    check("Explorer\\Eingegebene Adressen");
    check("Firefox Profil (b)\\Cookies");
    check("Opera\\Session");
    check("Google Chrome\\Verlauf");
    auto run = context();
    EXPECT_TRUE(ExecuteOnlineTree(run, 1));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("typed 0"), QStringLiteral("12 /o/"), QStringLiteral("21 /p/b/"),
                                  QStringLiteral("40 /c"), QStringLiteral("IE 0 1 128")}));
    // Each item runs the action bar from 0 to 100; the overall bar follows the items done, and
    // the file lists inside move only the action bar while the run owns the overall one.
    EXPECT_EQ(frame.progress.mid(0, 6),
              (QStringList{QStringLiteral("Explorer - Cache"), QStringLiteral("0/0"), QStringLiteral("100/16.6667"),
                           QStringLiteral("Explorer - Passwörter"), QStringLiteral("0/16.6667"),
                           QStringLiteral("100/33.3333")}));
    EXPECT_EQ(frame.progress.last(), QStringLiteral("100/100"));
    EXPECT_EQ(frame.owners, 0);

    // The same tree for Firefox alone: nothing of Explorer, Opera or Chrome runs.
    calls.clear();
    EXPECT_TRUE(ExecuteOnlineTree(run, 2));
    EXPECT_EQ(calls, QStringList{QStringLiteral("21 /p/b/")});
    calls.clear();
    EXPECT_TRUE(ExecuteOnlineTree(run, 3));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("typed 0"), QStringLiteral("IE 0 1 128")}));
    calls.clear();
    EXPECT_TRUE(ExecuteOnlineTree(run, 8));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(frame.log.isEmpty()) << frame.log.join('\n').toStdString();
}

TEST_F(OnlineRun, EdgeFormDataAddsSixtyFourAndAPartlyCheckedLeafNeverRuns) {
    BuildOnlineTree(tree, true, false);
    check("Edge/Explorer\\Formulardaten");
    nodeAt(tree, QStringLiteral("Edge/Explorer\\Cookies"))->StateIndex = StatePartly;
    auto run = context();
    EXPECT_TRUE(ExecuteOnlineTree(run, 1));
    EXPECT_EQ(calls, QStringList{QStringLiteral("IE 0 0 64")});
    // One item from the menu, whatever its state, with the simulate flag.
    calls.clear();
    ExecuteCleaningItem(run, nodeAt(tree, QStringLiteral("Edge/Explorer\\Cookies")), true, 1);
    EXPECT_EQ(calls, QStringList{QStringLiteral("IE 1 4 0")});
}

TEST_F(OnlineRun, ACancelSkipsTheRestAndTheGatheredCall) {
    check("Explorer\\Verlauf");
    check("Opera\\Cookies");
    check("Firefox Profil (a)\\Verlauf");
    check("Firefox Profil (b)\\Verlauf");
    onCleaner = [this](int) { frame.cancel = true; };
    auto run = context();
    EXPECT_FALSE(ExecuteOnlineTree(run, 1));
    EXPECT_EQ(calls, QStringList{QStringLiteral("10 /o/")});
    EXPECT_TRUE(frame.logged(QStringLiteral("-1|Abbruch durch Nutzer")));
    EXPECT_TRUE(frame.interrupted);
}

TEST_F(OnlineRun, AnItemWithoutCleanerOrProfileIsAnErrorRowAndTheRunGoesOn) {
    check("Opera\\Lokaler Speicher");
    check("Firefox Profil (a)\\Cache");
    hooks.FirefoxProfileFolder = [](const TPluginNode*) { return QString(); };
    check("Google Chrome\\Cookies");
    auto run = context();
    EXPECT_TRUE(ExecuteOnlineTree(run, 1));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("16 /o/"), QStringLiteral("44 /c")}));
    EXPECT_TRUE(frame.logged(QStringLiteral("2|2|Opera - Lokaler Speicher: dieser Reiniger ist in dieser Version noch nicht verfügbar")));
    EXPECT_TRUE(frame.logged(QStringLiteral("2|-1|Firefox Profil (a) - Cache: der Profilordner des Browsers wurde nicht gefunden")));
}

TEST_F(OnlineRun, ABrowserThatIsNotFreeIsSkippedItemByItem) {
    check("Firefox Profil (a)\\Verlauf");
    check("Firefox Profil (a)\\Cookies");
    check("Firefox Profil (b)\\Cookies");
    QStringList asked;
    hooks.BrowserFree = [&](TBrowser browser, const QString& folder, const TPluginNode* item) {
        asked << QStringLiteral("%1 %2 %3").arg(int(browser)).arg(folder, item->Caption);
        return folder != QStringLiteral("/p/a/");
    };
    auto run = context();
    EXPECT_TRUE(ExecuteOnlineTree(run, 1));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("2 /p/a/ Verlauf"), QStringLiteral("2 /p/a/ Cookies"),
                                  QStringLiteral("2 /p/b/ Cookies")}));
    EXPECT_EQ(calls, QStringList{QStringLiteral("21 /p/b/")});
}

}  // namespace
}  // namespace vxtest
