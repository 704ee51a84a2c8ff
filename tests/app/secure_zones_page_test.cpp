// The secure-zones page with a stand-in zone monitor: what reaches the files and the monitor.
#include "app/pages/secure_zones_page.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "app/pages/def_secure_zone.h"
#include "tests/app/companion_fixture.h"

using vx::app::TfmDefSecureZone;
using vx::app::TSecureZonesPage;

namespace {

class SecureZonesPageTest : public CompanionTest {
  protected:
    void SetUp() override {
        CompanionTest::SetUp();
        zoneFolder = QString::fromStdString(vxtest::Sandbox::current().makeDir("Akten"));
        page = std::make_unique<TSecureZonesPage>(frame);
        page->LoadZones(dataFolder + QStringLiteral("VXWipezone.ini"));
        // A busy machine may take a while to start a program; the waits are what they are.
        page->Companions().FMonitorIdleWaitMs = 10000;
        page->Companions().FMonitorStartWaitMs = 10000;
    }
    void TearDown() override {
        TfmDefSecureZone::SetAnswerHook(nullptr);
        page.reset();
        CompanionTest::TearDown();
    }

    // The zone dialog is answered with these entries.
    void answerDialog(const QString& folder, const QString& mask, int result = 1,
                      const QString& description = QStringLiteral("Akten")) {
        TfmDefSecureZone::SetAnswerHook([=, this](TfmDefSecureZone& dlg) -> std::optional<int> {
            dialogPresets << dlg.dedtDirectory->text();
            dlg.edtDescription->setText(description);
            dlg.dedtDirectory->setText(folder);
            dlg.edtMask->setText(mask);
            return result;
        });
    }

    QString zoneFile() const { return dataFolder + QStringLiteral("VXWipezone.ini"); }

    QString zoneFolder;
    QStringList dialogPresets;
    std::unique_ptr<TSecureZonesPage> page;
};

TEST_F(SecureZonesPageTest, ChangesAreSavedButNeverStartAStoppedMonitor) {
    install("VXWipezone");
    answerDialog(zoneFolder, "*.doc");
    page->btnAddZoneClick();
    ASSERT_EQ(page->Zones().Count(), 1);
    EXPECT_EQ(page->Zones().Zones()[0].Zone, zoneFolder + "/*.doc");
    EXPECT_TRUE(QFileInfo::exists(zoneFile()));

    page->edtSecureZoneIgnoreMask->setText("*.tmp");
    page->AdvGlowButton3Click();
    page->hlbSecureZone->setCurrentRow(0);
    page->btnDeleteZoneClick();
    EXPECT_EQ(page->Zones().Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(zoneFile()));
    EXPECT_TRUE(QFileInfo::exists(dataFolder + "SecureFileWL.lst"));
    EXPECT_EQ(count("VXWipezone", "started"), 0);
    EXPECT_FALSE(running("VXWipezone"));
}

TEST_F(SecureZonesPageTest, WatchStartsTheMonitorWhichReloadsOnEveryChangeUntilStopped) {
    install("VXWipezone");
    page->btnStartWipezoneClick();
    EXPECT_EQ(count("VXWipezone", "started"), 1);
    EXPECT_EQ(count("VXWipezone", "reloads"), 1);
    EXPECT_TRUE(page->StartZoneMonitor());  // runs already: nothing new
    EXPECT_EQ(count("VXWipezone", "started"), 1);

    page->edtPartitialAppName->setText("backup");
    page->edtPartitialAppNameKeyUp(Qt::Key_Return);
    EXPECT_EQ(count("VXWipezone", "reloads"), 2);
    page->lbDontTouchThisApps->setCurrentRow(0);
    EXPECT_EQ(page->elblSecureZoneIgnoreThisApp->toolTip(), "backup");
    page->mnu1Click(page->lbDontTouchThisApps);
    EXPECT_EQ(page->elblSecureZoneIgnoreThisApp->toolTip(), "");
    EXPECT_EQ(count("VXWipezone", "reloads"), 3);
    EXPECT_FALSE(QFileInfo::exists(dataFolder + "SecureAppWL.lst"));

    EXPECT_TRUE(page->StopZoneMonitor());
    EXPECT_TRUE(waitFor([&] { return !running("VXWipezone"); }));
    EXPECT_FALSE(page->StopZoneMonitor());
    EXPECT_TRUE(frame.logs.empty());
}

TEST_F(SecureZonesPageTest, AMonitorThatDoesNotAnswerIsLeftAfterTheTimeOut) {
    install("VXWipezone");
    vxtest::ScopedEnv mute("VX_STANDIN_MUTE", "1");
    page->Companions().FReloadWaitMs = 300;
    page->btnStartWipezoneClick();
    EXPECT_TRUE(running("VXWipezone"));
    ASSERT_EQ(frame.logs.size(), 1u);
    EXPECT_EQ(frame.logs[0].second, 1);
    EXPECT_EQ(count("VXWipezone", "reloads"), 0);
}

TEST_F(SecureZonesPageTest, WithoutTheMonitorProgramNothingStartsAndTheZonesAreStillSaved) {
    page->AddSecureZone("Z", zoneFolder, "*", 27);
    page->btnStartWipezoneClick();
    EXPECT_FALSE(page->IsZoneMonitorRunning(true));
    EXPECT_FALSE(page->StartZoneMonitor());
    EXPECT_FALSE(page->StopZoneMonitor());
    EXPECT_TRUE(QFileInfo::exists(zoneFile()));
}

TEST_F(SecureZonesPageTest, ThePortableCopyWritesNothingAndLeavesTheMonitorAlone) {
    install("VXWipezone");
    frame.portable = true;
    page->AddSecureZone("Z", zoneFolder, "*", 27);
    page->btnStartWipezoneClick();
    EXPECT_EQ(page->Zones().Count(), 1);
    EXPECT_FALSE(QFileInfo::exists(zoneFile()));
    EXPECT_EQ(count("VXWipezone", "started"), 0);
}

TEST_F(SecureZonesPageTest, TheDialogsChecksStopBadEntries) {
    // A folder that does not exist.
    answerDialog(zoneFolder + "/fehlt", "*");
    page->AddSecureZoneDialog(zoneFolder);
    EXPECT_EQ(dialogPresets.value(0), zoneFolder);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].header, "Vellumtrex Wipezone");
    EXPECT_TRUE(boxes[0].text.startsWith("Das angegebene Verzeichnis " + zoneFolder +
                                         "/fehlt existiert nicht!"));
    // No mask, answered No, then Yes: the zone takes every file of the folder.
    answerDialog(zoneFolder, "");
    nextAnswer = vx::ui::mrNo;
    page->btnAddZoneClick();
    EXPECT_EQ(page->Zones().Count(), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.startsWith("Sie haben keine Dateimaske angegeben!"));
    nextAnswer = vx::ui::mrYes;
    page->btnAddZoneClick();
    ASSERT_EQ(page->Zones().Count(), 1);
    EXPECT_EQ(page->Zones().Zones()[0].Zone, zoneFolder + "/");
    // Cancelled: nothing.
    answerDialog(zoneFolder, "*", 2);
    page->btnAddZoneClick();
    EXPECT_EQ(page->Zones().Count(), 1);
}

TEST_F(SecureZonesPageTest, EditingKeepsTheImageAndTheEmptyDescriptionBecomesSichereZone) {
    page->AddSecureZone("Temp", zoneFolder, "*", 26);
    page->hlbSecureZone->setCurrentRow(0);
    answerDialog(zoneFolder + "/../Akten", "*.log", 1, QString());
    page->hlbSecureZoneDblClick();
    EXPECT_EQ(dialogPresets.value(0), zoneFolder + "/");
    ASSERT_EQ(page->Zones().Count(), 1);
    EXPECT_EQ(page->Zones().Zones()[0].Description, "Sichere Zone");
    EXPECT_EQ(page->Zones().Zones()[0].Zone, zoneFolder + "/*.log");
    EXPECT_EQ(page->Zones().Zones()[0].Idx, 26);
    // Nothing selected: no dialog.
    page->hlbSecureZone->setCurrentRow(-1);
    page->btnEditZoneClick();
    EXPECT_EQ(dialogPresets.size(), 1);
}

TEST_F(SecureZonesPageTest, SuggestionsFollowTheirOrderAndOfferOnlyWhatExists) {
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    EXPECT_EQ(page->SuggestSecureZones(), 1);  // the temporary folder alone
    ASSERT_EQ(page->Zones().Count(), 1);
    EXPECT_EQ(page->Zones().Zones()[0].Description, "Temporäre Dateien");
    EXPECT_EQ(page->Zones().Zones()[0].Idx, 26);

    box.writeFile(box.cacheHome() + "/google-chrome/Default/Cache/index", "x");
    box.writeFile(box.home() + "/.mozilla/firefox/profiles.ini",
                  "[General]\nStartWithLastProfile=1\n\n"
                  "[Profile0]\nName=default\nIsRelative=1\nPath=ab12.default\n\n"
                  "[Profile1]\nName=Arbeit\nIsRelative=0\nPath=" +
                      box.tmpDir() + "/ffarbeit\n");
    box.makeDir("ffarbeit");
    box.makeDir("ffcache");
    box.writeFile("ffarbeit/prefs.js",
                  "user_pref(\"browser.cache.disk.parent_directory\", \"" + box.tmpDir() +
                      "/ffcache\");\n");
    box.writeFile(box.home() + "/.mozilla/firefox/ab12.default/prefs.js", "// prefs\n");
    box.writeFile(box.cacheHome() + "/mozilla/firefox/ab12.default/cache2/x", "x");
    // Duplicates count but are not added again.
    EXPECT_EQ(page->SuggestSecureZones(), 6);
    QStringList descriptions;
    for (const auto& zone : page->Zones().Zones()) descriptions << zone.Description;
    EXPECT_EQ(descriptions, QStringList({"Temporäre Dateien", "Google Chrome Cache",
                                         "Firefox Cache (Profil default) (Roaming)",
                                         "Firefox Cache (Profil default) (Local)",
                                         "Firefox Cache (Profil Arbeit) (Roaming)",
                                         "Firefox Cache altern. (Profil Arbeit)"}));
    EXPECT_EQ(page->Zones().Zones()[3].Zone,
              QString::fromStdString(box.cacheHome()) + "/mozilla/firefox/ab12.default/*");
}

}  // namespace
