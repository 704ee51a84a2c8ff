// The window's Internet Explorer/Edge call: the Windows Search setting, the simulation without
// track clearing, the bars given back, the log file that gets counts instead of addresses, and the
// hidden Edge button with its routines.
#include <sqlite3.h>
#include <sys/stat.h>

#include <QCommandLinkButton>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QCheckBox>
#include <QProgressBar>
#include <QTest>

#include "app/frame/ie_clean.h"
#include "app/frame/progress_area.h"
#include "app/pages/settings_page.h"
#include "base/ui/style_manager.h"
#include "cleaning/ie/web_cache.h"
#include "cleaning/ie_edge_view.h"
#include "cleaning/online_traces_page.h"
#include "cleaning/plugin_tree.h"
#include "base/ex_registry.h"
#include "base/string_list.h"
#include "frame_api/settings_model.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace vx::app;

class IeFrame : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        vx::cleaning::ie::SetWebCachePausesForTesting(0, 5000);
        const auto& box = vxtest::Sandbox::current();
        tools_ = box.makeDir("ie-tools");
        calls_ = box.tmpDir() + "/ie-calls";
        for (const char* tool : {"net", "rundll32"}) {
            const std::string path = box.writeFile(
                "ie-tools/" + std::string(tool), "#!/bin/sh\necho \"" + std::string(tool) + " $*\" >> '" + calls_ + "'\n");
            chmod(path.c_str(), 0755);
        }
        path_ = std::make_unique<vxtest::ScopedEnv>("PATH", tools_ + ":/usr/bin:/bin");
    }
    QStringList calls() const {
        QFile f(QString::fromStdString(calls_));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
    // A web cache of the suite's kind with one cookie container holding Url.
    QString makeCache(const QString& Url) {
        const QString folder =
            QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/Microsoft/Windows/WebCache";
        QDir().mkpath(folder);
        const QString db = folder + "/WebCacheV01.dat";
        sqlite3* h = nullptr;
        sqlite3_open(db.toUtf8().constData(), &h);
        sqlite3_exec(h,
                     "CREATE TABLE Containers (ContainerID INTEGER, Name TEXT, Directory TEXT);"
                     "INSERT INTO Containers VALUES (4, 'Cookies', '');"
                     "CREATE TABLE Container_4 (Url TEXT);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO Container_4 VALUES (?)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, Url.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
        sqlite3_close(h);
        return db;
    }

    std::string tools_, calls_;
    std::unique_ptr<vxtest::ScopedEnv> path_;
};

TEST_F(IeFrame, SearchSettingLeavesTheDatabaseAndSimulationSkipsTrackClearing) {
    auto frame = start({QStringLiteral("-HIDE")});
    frame->Settings().WindowsSearchService = true;
    CleanInternetExplorer(*frame, false, 1, 0);
    EXPECT_EQ(logLines(*frame).filter("Suchdienst nicht antasten").size(), 1);
    EXPECT_EQ(calls(), QStringList{"rundll32 InetCpl.cpl,ClearMyTracksByProcess 260"});

    // Feeds and super cookies make 256: no track clearing; a simulation never clears tracks.
    CleanInternetExplorer(*frame, false, 48, 0);
    CleanInternetExplorer(*frame, true, 1, 128);
    EXPECT_EQ(calls().size(), 1);
    EXPECT_EQ(logLines(*frame).filter("Suchdienst nicht antasten").size(), 3);
}

TEST_F(IeFrame, AddressesReachTheLogFileOnlyAsCountsAndTheBarsComeBack) {
    const QString marker = QStringLiteral("https://geheim.example/markerXQV");
    makeCache(marker);
    auto frame = start({QStringLiteral("-HIDE")});
    frame->Settings().WindowsSearchService = false;
    frame->SetLogFileActive(true);
    QProgressBar* bar = frame->ProgressArea()->progressoverall;
    bar->setRange(0, 100);
    bar->setValue(40);

    CleanInternetExplorer(*frame, false, vx::cleaning::ie::wcCookies, 0);

    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 40);
    const QStringList lines = logLines(*frame);
    EXPECT_TRUE(lines.contains("Edge/Explorer: 1 Einträge aus dem Web-Cache gelöscht")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Starte Bereinigung"));
    EXPECT_TRUE(lines.filter("markerXQV").isEmpty());
    frame->SetLogFileActive(false);
    QFile log(QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/VXQuillmark/VXShredder.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Beende Bereinigung"));
    EXPECT_FALSE(text.contains("markerXQV"));
    EXPECT_EQ(calls(), (QStringList{"net Stop WSearch", "net Start WSearch", "rundll32 InetCpl.cpl,ClearMyTracksByProcess 258"}));
}

TEST_F(IeFrame, EdgeButtonIsHiddenAndItsClickSwitchesTheRegistry) {
    auto frame = start({QStringLiteral("-HIDE")});
    // The page has it from the start, hidden.
    auto* onPage = frame->aopOnlineTraces->findChild<QCommandLinkButton*>(QStringLiteral("btnPrepareEdge"));
    ASSERT_NE(onPage, nullptr);
    EXPECT_FALSE(onPage->isVisibleTo(frame->aopOnlineTraces));
    vx::cleaning::TEdgePrepareView* view = ConnectEdgePrepare(*frame);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->btnPrepareEdge->isVisibleTo(view->btnPrepareEdge->parentWidget()));
    EXPECT_FALSE(vx::cleaning::ie::IsEdgeRunning());
    if (!vxtest::isRoot()) GTEST_SKIP() << "the policy keys are machine keys: writing them needs root";
    view->btnPrepareEdgeClick();
    EXPECT_TRUE(vx::cleaning::ie::IsEdgePrepared());
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().contains("NEU")) << messages.back().toStdString();
    view->btnPrepareEdgeClick();
    EXPECT_FALSE(vx::cleaning::ie::IsEdgePrepared());
}

TEST_F(IeFrame, TheSearchOptionIsClickedOnTheGeneralTab) {
    auto frame = start();
    frame->GotoPage(pgSettings, false, false);
    frame->aopSettings->SelectTab(QStringLiteral("tsGeneral"));
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    QCheckBox* box = frame->aopSettings->cbDontTouchWindowsSearchService;
    ASSERT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().contains("(IE und Edge)"));
    const bool before = frame->Settings().WindowsSearchService;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_EQ(frame->Settings().WindowsSearchService, !before);
    // The next clean reads the new choice at once.
    CleanInternetExplorer(*frame, true, 1, 0);
    EXPECT_EQ(logLines(*frame).filter("Suchdienst nicht antasten").size(), before ? 0 : 1);
}

// The online page's Edge/Explorer items reach the cleaner: the ticked cookie container loses its
// rows and the typed addresses go, in one online run.
TEST_F(IeFrame, TickedItemsOfTheOnlinePageRunTheCleaner) {
    const QString db = makeCache(QStringLiteral("cookie://tracked.example/"));
    vx::base::TStringList lines;
    lines.Add("Windows Registry Editor Version 5.00");
    lines.Add("[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\TypedURLs]");
    lines.Add("\"url1\"=\"https://typed.example/\"");
    vx::base::TExRegistry().RegistryImportFromStringlist(lines);

    auto frame = start({QStringLiteral("-HIDE")});
    frame->Settings().WindowsSearchService = false;
    vx::cleaning::TPluginTree& tree = frame->aopOnlineTraces->Tree();
    vx::cleaning::TPluginNode* root = nullptr;
    for (int i = 0; i < tree.RootCount() && !root; ++i)
        if (tree.Root(i)->Caption.contains("Explorer")) root = tree.Root(i);
    ASSERT_NE(root, nullptr);
    tree.SetStates(std::vector<int>(tree.States().size(), 1));
    for (const char* item : {"Cookies", "Eingegebene Adressen"}) {
        vx::cleaning::TPluginNode* node = tree.ChildByCaption(root, QString::fromUtf8(item));
        ASSERT_NE(node, nullptr) << item;
        tree.ClickState(node);
    }
    frame->CleanOnlineTracesNow();

    const QStringList log = logLines(*frame);
    EXPECT_TRUE(log.contains("Edge/Explorer: 1 Einträge aus dem Web-Cache gelöscht")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Eingegebene Adressen: 1 gelöscht")) << log.join('\n').toStdString();
    vx::base::TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Microsoft\\Internet Explorer\\TypedURLs"));
    EXPECT_TRUE(reg.GetValueNames().isEmpty());
    EXPECT_TRUE(calls().contains("rundll32 InetCpl.cpl,ClearMyTracksByProcess 258")) << calls().join('\n').toStdString();
}

class IeOptionInStyle : public IeFrame, public ::testing::WithParamInterface<std::string> {
protected:
    void TearDown() override {
        vx::ui::TStyleManager::Reset();
        IeFrame::TearDown();
    }
};

// The option's two lines are readable in every shipped style: its text stands out from the page.
TEST_P(IeOptionInStyle, TheSearchOptionReadsOnTheGeneralTab) {
    const QString style = QString::fromStdString(GetParam());
    ASSERT_TRUE(vx::ui::TStyleManager::RegisterStyleFile(VX_THEMES_DIR "/" + style + ".vsf"));
    start({QStringLiteral("-HIDE")})->SaveSettings();  // a run before: no setup wizard now
    auto frame = start();
    frame->SetActiveStyle(style);
    frame->resize(1280, 900);
    frame->show();
    if (frame->FbWizardActive) frame->SetWizardActive(false);
    frame->GotoPage(pgSettings, false, false);
    frame->aopSettings->SelectTab(QStringLiteral("tsGeneral"));
    QCoreApplication::processEvents();
    QCheckBox* box = frame->aopSettings->cbDontTouchWindowsSearchService;
    ASSERT_TRUE(box->isVisible());
    EXPECT_GE(box->height(), 2 * box->fontMetrics().height() - 2) << "both lines of the caption fit";
    const QColor text = box->palette().color(QPalette::WindowText);
    const QColor ground = box->parentWidget()->palette().color(QPalette::Window);
    EXPECT_GT(std::abs(text.lightness() - ground.lightness()), 90) << style.toStdString();
    if (const char* dir = std::getenv("VX_RENDER_DIR"))
        frame->grab().save(QStringLiteral("%1/%2 Optionen.png").arg(QString::fromUtf8(dir), style));
}

INSTANTIATE_TEST_SUITE_P(Styles, IeOptionInStyle, ::testing::ValuesIn(shippedStyles()));

}  // namespace
