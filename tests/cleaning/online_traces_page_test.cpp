// The online-traces page on the offscreen platform, through real events: the roots the test home's
// browsers give, the check rules by mouse and the watchers following every click, the popup's
// "Ausführen" and "Simulieren", a run's profile and the selection of before, and a Firefox profile
// that a live process holds.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include "cleaning/online_traces_page.h"
#include "cleaning/plugin_tree_view.h"
#include "cleaning/tree_profile.h"
#include "tests/cleaning/online_page_clicks.h"
#include "tests/cleaning/plugins_fixture.h"

namespace vxtest {
namespace {

using namespace vx::cleaning;
using vx::app::TOnlineTracesPage;

// The window stand-in that also answers the page's message box.
class OnlineStandIn : public PluginsStandIn {
public:
    int dialogAnswer = vx::ui::mrCancel;
    std::function<void()> onDialog;
    int ShowMessageDialog(const QString& Header, const QString& Text, vx::ui::tIconName, vx::ui::tButtons) override {
        boxes << Header + QStringLiteral(": ") + Text;
        if (onDialog) onDialog();
        return dialogAnswer;
    }
};

class OnlinePage : public ::testing::Test {
protected:
    void SetUp() override {
        const Sandbox& box = Sandbox::current();
        // Two Firefox profiles, one below the Firefox folder and one elsewhere, and Opera.
        firefoxHome = q(box.home()) + QStringLiteral("/.mozilla/firefox/");
        work = q(box.makeDir("arbeit")) + QLatin1Char('/');
        box.writeFile(box.home() + "/.mozilla/firefox/profiles.ini",
                      "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default\nIsRelative=1\n"
                      "Path=ab12.default\n\n[Profile1]\nName=Arbeit\nIsRelative=0\nPath=" +
                          work.toStdString() + "\n");
        QDir().mkpath(firefoxHome + QStringLiteral("ab12.default"));
        QDir().mkpath(q(box.configHome()) + QStringLiteral("/opera"));
    }

    std::unique_ptr<TOnlineTracesPage> makePage() {
        auto page = std::make_unique<TOnlineTracesPage>(frame, frame, *engine);
        page->WebCacheFound = [] { return true; };
        page->DetectWebCache();
        page->ApplyOperaFolder(page->GetOperaMainPath());
        page->AddFirefoxProfilesToOnlineTree();
        page->DetectGoogleChrome();
        page->Hooks.RunBrowserCleaner = [this](int code, const QString& folder, bool simulate) {
            calls << QStringLiteral("%1 %2%3").arg(code).arg(folder, simulate ? QStringLiteral(" sim") : QString());
            return true;
        };
        page->WatcherSwitch = [this](bool on) { watcherSwitches << on; };
        page->resize(900, 600);
        page->show();
        page->tvOnline->expandAll();
        QCoreApplication::processEvents();
        return page;
    }
    QModelIndex indexOf(TOnlineTracesPage& page, const QString& path) { return OnlineIndexOf(page, path); }
    void clickState(TOnlineTracesPage& page, const QString& path) { ClickOnlineState(page, path); }
    void popupEntry(TOnlineTracesPage& page, const QString& path, QAction* entry) {
        PickOnlinePopupEntry(page, path, entry);
    }

    OnlineStandIn frame;
    RecordedEngine engine;
    QString firefoxHome, work;
    QStringList calls;
    QList<bool> watcherSwitches;
};

TEST_F(OnlinePage, TheHomesBrowsersGiveTheRootsAndClicksFollowThePluginTreesRules) {
    auto page = makePage();
    EXPECT_EQ(rootCaptions(page->Tree()), (QStringList{QStringLiteral("Edge/Explorer"), QStringLiteral("Opera"),
                                                       QStringLiteral("Firefox Profil (default)"),
                                                       QStringLiteral("Firefox Profil (Arbeit)")}));
    EXPECT_EQ(page->FOperaMainPath, q(Sandbox::current().configHome()) + QStringLiteral("/opera/"));
    EXPECT_EQ(page->GetFirefoxProfileFolder(nodeAt(page->Tree(), QStringLiteral("Firefox Profil (Arbeit)\\Cache"))), work);

    clickState(*page, QStringLiteral("Opera\\Cookies"));
    EXPECT_EQ(page->Tree().Root(1)->StateIndex, StatePartly);
    EXPECT_TRUE(page->IsOperaSelected());
    clickState(*page, QStringLiteral("Firefox Profil (default)"));
    for (const auto& child : page->Tree().Root(2)->Children) EXPECT_EQ(child->StateIndex, StateChecked);
    EXPECT_EQ(watcherSwitches, (QList<bool>{false, false})) << "the watchers follow every click";
    QTest::mouseClick(page->cbAutoOnline, Qt::LeftButton);
    EXPECT_EQ(watcherSwitches.last(), true);

    // The help text follows the mouse.
    QTest::mouseMove(page->tvOnline->viewport(), page->tvOnline->visualRect(indexOf(*page, QStringLiteral("Opera\\Session"))).center());
    EXPECT_EQ(page->lblOnlineShortHelp->text(), QStringLiteral("<b>Session</b>"));
    QTest::mouseClick(page->btnReduce, Qt::LeftButton);
    QTest::mouseMove(page->tvOnline->viewport(), QPoint(5, page->tvOnline->viewport()->height() - 3));
    EXPECT_TRUE(page->lblOnlineShortHelp->text().contains(QStringLiteral("Beenden des Browsers löschen")));

    QTest::mouseClick(page->SpeedButton2, Qt::LeftButton);
    EXPECT_FALSE(page->IsOperaSelected() || page->IsFirefoxSelected());
    QTest::mouseClick(page->btnSelect, Qt::LeftButton);
    EXPECT_TRUE(page->IsEdgeSelected() && page->IsExplorerSelected());

    // Without Opera's folder the branch goes, the Firefox roots stay.
    page->ApplyOperaFolder(QString());
    EXPECT_EQ(rootCaptions(page->Tree()), (QStringList{QStringLiteral("Edge/Explorer"), QStringLiteral("Firefox Profil (default)"),
                                                       QStringLiteral("Firefox Profil (Arbeit)")}));
    // Without a web cache of its kind nothing of the Edge/Explorer branch is there to fail.
    page->WebCacheFound = [] { return false; };
    page->DetectWebCache();
    EXPECT_EQ(rootCaptions(page->Tree()),
              (QStringList{QStringLiteral("Firefox Profil (default)"), QStringLiteral("Firefox Profil (Arbeit)")}));
    EXPECT_FALSE(page->IsEdgeSelected() || page->IsExplorerSelected());
}

TEST_F(OnlinePage, ThePopupRunsOrSimulatesTheItemUnderTheMouse) {
    auto page = makePage();
    popupEntry(*page, QStringLiteral("Firefox Profil (Arbeit)\\Cookies"), page->miOnlineSimulieren);
    EXPECT_EQ(calls, QStringList{QStringLiteral("21 %1 sim").arg(work)});
    EXPECT_EQ(frame.actions, (QStringList{QStringLiteral("+Simulation busy"), QStringLiteral("progress+"),
                                          QStringLiteral("-Simulation"), QStringLiteral("progress-")}));
    EXPECT_EQ(frame.logbookFrom, vx::app::pgOnlineTraces) << "a simulation shows the logbook";

    frame.logbookFrom = -1;
    popupEntry(*page, QStringLiteral("Opera\\Session"), page->miOnlineAusfuehren);
    EXPECT_EQ(calls.last(), QStringLiteral("12 %1").arg(page->FOperaMainPath));
    EXPECT_EQ(frame.logbookFrom, -1) << "running an item stays on the page";
    EXPECT_FALSE(frame.busy);

    // Refused while another action runs.
    frame.busy = true;
    page->miOnlineAusfuehren->trigger();
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(OnlinePage, ARunsProfileGivesTheSelectionOfBeforeBackAlsoWhenItsFileIsGone) {
    auto page = makePage();
    clickState(*page, QStringLiteral("Opera\\Cache"));
    const QString saved = dataFolder() + QStringLiteral("vorher.opr");
    ASSERT_TRUE(page->SaveTreeProfile(saved, QStringLiteral("CONST1")));
    page->FCurrentOnlineProfile = saved;
    const std::vector<int> before = page->Tree().States();

    const QString task = dataFolder() + QStringLiteral("aufgabe.opr");
    QFile file(task);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Aufgabe\r\nFirefox Profil (default)\\Verlauf=2\r\n");
    file.close();
    QFile::remove(saved);

    auto snapshot = page->UseProfileForRun(task);
    EXPECT_EQ(page->FCurrentOnlineProfile, task);
    EXPECT_EQ(nodeAt(page->Tree(), QStringLiteral("Firefox Profil (default)\\Verlauf"))->StateIndex, StateChecked);
    EXPECT_EQ(nodeAt(page->Tree(), QStringLiteral("Opera\\Cache"))->StateIndex, StateUnchecked);
    page->RestoreAfterRun(snapshot);
    EXPECT_EQ(page->FCurrentOnlineProfile, saved);
    EXPECT_EQ(page->Tree().States(), before);

    // The exit writes the selection into the profile of before, never into the task's.
    EXPECT_TRUE(page->SaveExitState(dataFolder()));
    EXPECT_TRUE(QFileInfo(saved).isFile());
    QFile again(task);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(again.readAll().startsWith("Aufgabe\r\n"));
    // A profile that does not exist leaves everything as it is.
    EXPECT_FALSE(page->UseProfileForRun(dataFolder() + QStringLiteral("nirgends.opr")).Swapped);
    EXPECT_EQ(page->FCurrentOnlineProfile, saved);
}

TEST_F(OnlinePage, AFirefoxThatHoldsItsProfileIsAskedToCloseAndSkippedWhileItStaysOpen) {
    auto page = makePage();
    clickState(*page, QStringLiteral("Firefox Profil (default)\\Verlauf"));
    clickState(*page, QStringLiteral("Firefox Profil (default)\\Cookies"));
    clickState(*page, QStringLiteral("Firefox Profil (Arbeit)\\Cookies"));
    // This process plays the running Firefox: its lock names a live process of this computer.
    const QString lock = firefoxHome + QStringLiteral("ab12.default/lock");
    ASSERT_EQ(::symlink(QStringLiteral("127.0.0.1:+%1").arg(::getpid()).toLocal8Bit().constData(),
                        QFile::encodeName(lock).constData()),
              0);
    const QString profile = firefoxHome + QStringLiteral("ab12.default/");

    // A task asks nobody: the held profile's items are error rows, the other profile is cleaned.
    EXPECT_TRUE(page->ExecuteOnlineTree(2));
    EXPECT_TRUE(frame.boxes.isEmpty());
    EXPECT_EQ(calls, QStringList{QStringLiteral("21 %1").arg(work)});
    EXPECT_TRUE(frame.logged(QStringLiteral("Firefox Profil (default) - Verlauf: übersprungen, der Browser ist noch geöffnet")));
    EXPECT_TRUE(frame.logged(QStringLiteral("Firefox Profil (default) - Cookies: übersprungen")));

    // The user's run asks once; cancelled, the items are skipped as well.
    calls.clear();
    frame.log.clear();
    page->InteractiveRun = true;
    EXPECT_TRUE(page->ExecuteOnlineTree(1));
    ASSERT_EQ(frame.boxes.size(), 1);
    EXPECT_TRUE(frame.boxes[0].contains(QStringLiteral("Firefox ist noch geöffnet")));
    EXPECT_EQ(calls, QStringList{QStringLiteral("21 %1").arg(work)});

    // Closed while the question stands: everything is cleaned.
    calls.clear();
    frame.boxes.clear();
    frame.dialogAnswer = vx::ui::mrOk;
    frame.onDialog = [&] { QFile::remove(lock); };
    EXPECT_TRUE(page->ExecuteOnlineTree(1));
    EXPECT_EQ(frame.boxes.size(), 1);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("19 %1").arg(profile), QStringLiteral("21 %1").arg(profile),
                                  QStringLiteral("21 %1").arg(work)}));
}

// The page in the window's narrowest width and in a wide one: every button of the bar above
// the tree shows its whole caption (the profile buttons take a row of their own when narrow).
TEST_F(OnlinePage, TheButtonsAboveTheTreeShowTheirWholeCaptionsNarrowAndWide) {
    // In the window the page gets what room is left beside the rest, whatever it would like.
    QWidget window;
    auto page = makePage();
    page->setParent(&window);
    window.resize(1300, 700);
    window.show();
    for (const int width : {780, 1200, 780}) {
        page->setGeometry(0, 0, width, 600);
        page->show();
        QCoreApplication::processEvents();
        for (QPushButton* b : {page->btnSelect, page->SpeedButton2, page->SpeedButton3, page->btnReduce,
                               page->SpeedButton6, page->btnLoadOnlineProfile, page->btnSaveOnlineProfile,
                               page->SpeedButton7, page->btnSimulateOnline}) {
            EXPECT_TRUE(b->isVisible()) << width << " " << b->text().toStdString();
            EXPECT_GE(b->width(), b->sizeHint().width()) << width << " " << b->text().toStdString();
        }
        const auto top = [&](QWidget* w) { return w->mapTo(page.get(), QPoint()).y(); };
        EXPECT_EQ(top(page->btnLoadOnlineProfile) > top(page->btnSelect), width < 900) << width;
    }
}

}  // namespace
}  // namespace vxtest
