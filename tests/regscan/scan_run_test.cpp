// The run and its findings, the configuration that outlives it, and the page on the offscreen
// platform with stand-in checks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <deque>

#include "base/profile_ini_file.h"
#include "frame_api/cancel_flags.h"
#include "frame_api/settings_model.h"
#include "platform/system_info.h"
#include "regscan/registry_cleaner_page.h"
#include "regscan/scan_config.h"
#include "tests/regscan/regscan_support.h"
#include "tests/support/sandbox.h"

using namespace vx::regscan;
using vx::app::TRegistryCleanerPage;

namespace {

QString temp(const std::string& name) { return QString::fromStdString(vxtest::Sandbox::current().tmpDir() + "/" + name); }

void writeTemp(const std::string& name, const QByteArray& bytes) {
    QFile file(temp(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class StandIn : public vx::app::IMainFrame, public vx::app::IRegScanHost {
public:
    std::unique_ptr<vx::base::TProfileIniFile> ini =
        std::make_unique<vx::base::TProfileIniFile>(temp("Rirozere.ini"));
    vx::app::TQuillmarkSettings settings;
    vx::app::TCancelFlags flags;
    QStringList log, boxes, actions;
    QString badge = QStringLiteral("(none)");
    bool busy = false;
    int statisticsShown = 0;
    // IMainFrame
    void GotoPage(int, bool, bool) override {}
    int ActivePageIndex() const override { return vx::app::pgRegistryCleaner; }
    bool IsBusy() const override { return busy; }
    bool IsPortable() const override { return false; }
    bool IsAdmin() const override { return true; }
    vx::base::TProfileIniFile* SettingsFile() override { return ini.get(); }
    vx::app::TQuillmarkSettings& Settings() override { return settings; }
    void ShowInfoMessage(const QString& Text) override { boxes << Text; }
    void ShowErrorMessage(const QString& Text) override { boxes << Text; }
    void AddLogEntryEx(const QString& Msg, int, const QString& Detail, bool, bool, int Kind) override {
        log << QString::number(Kind) + ":" + Msg + (Detail.isEmpty() ? "" : " / " + Detail);
    }
    // IRegScanHost
    void BeginEndAction(bool Starting, bool, const QString& Name) override { actions << (Starting ? "+" : "-") + Name; }
    void BeginActionProgress(bool) override {}
    void EndActionProgress(bool) override {}
    void SetGlobalProgress(bool) override {}
    void ShowProgressPercent(int) override {}
    void SetBusy(bool Busy) override { busy = Busy; }
    vx::app::TCancelFlags& CancelFlags() override { return flags; }
    void SetPageBadge(const QString& Badge) override { badge = Badge; }
    void StatisticsChanged() override { ++statisticsShown; }
    void RoomMakerBar(int&, int&) override {}
    void SetRoomMakerBar(int, int) override {}
    const vx::base::LanguageDocument* LanguageDocument() override { return nullptr; }
};

class ScannerPage : public ::testing::Test {
protected:
    void SetUp() override {
        // [Custom Scan] in an order of its own: the rows follow it, the checks follow the keys.
        for (const char* key : {"strWindowsFonts", "strUninstall", "strSharedDLLs", "strDrivers"})
            frame.ini->WriteString(QStringLiteral("Custom Scan"), QLatin1String(key), QStringLiteral("1"));
        page = std::make_unique<TRegistryCleanerPage>(frame, frame);
        page->FillCategoryGrid();
        page->SetRegScanLevel(2);
        page->FUserDefinedBitField = -1;
        page->ApplyRegScanMode();
        for (int c = 0; c < CategoryCount; ++c)
            page->Checks[size_t(c)] = [this, c](TScanSession& s) {
                ran << c;
                TCategoryCheckFrame check(s, c, 2);
                for (int i = 0; i < findingsPerCheck; ++i)
                    s.AddScanResult(check.Caption, vx::base::HKEY_LOCAL_MACHINE, QStringLiteral("/f/%1/%2").arg(c).arg(i), {}, {}, QStringLiteral("detail %1").arg(i),
                                    dtFile, s.Texts()["strMissingFile"], s.Texts()["strHigh"], check.Errors, c, false);
                if (c == throwIn) throw std::runtime_error("check failed");
                if (c == cancelIn) s.TerminatedFlag() = true;
            };
    }
    StandIn frame;
    std::unique_ptr<TRegistryCleanerPage> page;
    QList<int> ran;
    int findingsPerCheck = 1;
    int throwIn = -1, cancelIn = -1;
};

}  // namespace

TEST_F(ScannerPage, EachTickedRowRunsItsOwnCheckOnceInGridOrder) {
    page->RunRegistryScan(false, false, QString());
    EXPECT_EQ(ran, (QList<int>{catWindowsFonts, catUninstall, catSharedDLLs, catDrivers}));
    // The drivers' findings in the store never count; three of four remain, the newest on top.
    EXPECT_EQ(page->OverallErrors(), 3);
    EXPECT_EQ(frame.badge, QStringLiteral(" 3 "));
    EXPECT_TRUE(page->Session().gridScanResult.Cell(0, 1).contains(QStringLiteral("idx:9")));
    EXPECT_TRUE(frame.log.contains(QStringLiteral("0:Insgesamt wurden 3 Fehler gefunden")));
    EXPECT_FALSE(frame.busy);
    // What the user sees: the newest finding in the first row of the grid.
    page->SetApplicationStatus(asScanDetails);
    page->show();
    QApplication::processEvents();
    const QModelIndex first = page->gridScanResult->model()->index(0, 0);
    EXPECT_TRUE(first.data().toString().contains(page->Texts().Caption(catSharedDLLs)));
    EXPECT_EQ(first.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    page->btnResetClick();
    EXPECT_EQ(frame.badge, QString());
}

TEST_F(ScannerPage, ACancelBeforeTheThirdRowEndsTheLoopAndAThrowingCheckResets) {
    cancelIn = catUninstall;
    page->RunRegistryScan(false, false, QString());
    EXPECT_EQ(ran, (QList<int>{catWindowsFonts, catUninstall}));
    EXPECT_TRUE(frame.boxes.isEmpty());  // no final box after a cancel

    ran.clear();
    cancelIn = -1;
    throwIn = catUninstall;
    page->SetRegScanLevel(0);
    const QString profile = temp("p.rpr");
    ASSERT_TRUE(WriteRegScanProfile(profile, (1 << 1) | (1 << 2)));
    const int maskBefore = page->GetSelectedCategoryMask();
    page->RunRegistryScan(false, true, profile);
    EXPECT_EQ(ran, (QList<int>{catWindowsFonts, catUninstall}));
    EXPECT_EQ(page->ApplicationStatus(), asScanRegistry);
    EXPECT_EQ(page->OverallErrors(), 0);
    EXPECT_EQ(page->GetRegScanLevel(), 0);
    EXPECT_EQ(page->GetSelectedCategoryMask(), maskBefore);
    EXPECT_TRUE(frame.actions.contains(QStringLiteral("-Beende Systemfehlersuche")));
}

TEST_F(ScannerPage, AMissingProfileOnlyWritesTheLogbookAndACheckNotBuiltSaysSo) {
    page->RunRegistryScan(false, true, temp("none.rpr"));
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(frame.actions.isEmpty());
    ASSERT_EQ(frame.log.size(), 1);
    EXPECT_TRUE(frame.log[0].startsWith(QStringLiteral("2:System-Fehlerbehebung: Fehler - Fehlende Profildatei")));

    const TCheckTable landed = LandedChecks();
    page->Checks = landed;
    page->RunRegistryScan(false, false, QString());
    const TMarkupGridModel& summary = page->Session().gridSummary;
    ASSERT_EQ(summary.RowCount(), 5);
    for (int r = 1; r < summary.RowCount(); ++r) {
        const int category = summary.Object(0, r).toInt() % 99;
        // The sandbox's store is empty: a check that has landed finds nothing.
        const bool built = bool(landed[size_t(category)]);
        EXPECT_EQ(summary.Cell(2, r).contains(QStringLiteral(" OK ")), built)
            << category << " " << summary.Cell(2, r).toStdString();
        EXPECT_EQ(summary.Cell(2, r).contains(page->Texts()["strNotAvailable"]), !built);
    }
}

TEST_F(ScannerPage, LevelsTickTheirRowsAndAProfileHoldsTheMask) {
    vx::base::TProfileIniFile& ini = *frame.ini;
    ini.EraseSection(QStringLiteral("Custom Scan"));
    for (const TCategoryInfo& c : Categories()) ini.WriteString(QStringLiteral("Custom Scan"), QLatin1String(c.Key), QStringLiteral("1"));
    page->FillCategoryGrid();
    page->SetRegScanLevel(0);
    page->ApplyRegScanMode();
    EXPECT_EQ(page->GetSelectedCategoryMask(), RookieBitField);
    // Only rows that can find something here: not the start menu's sort orders, not event sounds.
    EXPECT_EQ(page->CategoryModel()->CountCheckedRows(), 4);
    page->SetRegScanLevel(1);
    page->ApplyRegScanMode();
    EXPECT_EQ(page->CategoryModel()->CountCheckedRows(), 13);
    page->SetRegScanLevel(2);
    page->FUserDefinedBitField = -1;
    page->ApplyRegScanMode();
    const QString file = temp("all.rpr");
    page->ProfileFileDialog = [&](bool) { return file; };
    page->btnSaveRegistryScannerProfilClick();
    EXPECT_EQ(vxtest::readFile(file.toStdString()), "Version 1.0\r\n524286\r\n");
    // "Profil laden" on a file that is no profile says so and changes nothing.
    writeTemp("other.rpr", "version 1.0\r\n2\r\n");
    page->ProfileFileDialog = [&](bool) { return temp("other.rpr"); };
    page->btnLoadRegistryScannerProfilClick();
    ASSERT_EQ(frame.boxes.size(), 1);
    EXPECT_TRUE(frame.boxes[0].contains(QStringLiteral("kein Systemfehler-Profil")));
    EXPECT_EQ(page->GetSelectedCategoryMask(), 524286);
}

TEST(ScanConfig, ProfilesIgnoreEntriesAndRootNames) {
    int mask = -5;
    writeTemp("a.rpr", "Version 1.0\r\nabc\r\n");
    EXPECT_TRUE(ReadRegScanProfile(temp("a.rpr"), mask));
    EXPECT_EQ(mask, 0);
    writeTemp("b.rpr", "version 1.0\r\n6\r\n");
    EXPECT_FALSE(ReadRegScanProfile(temp("b.rpr"), mask));
    EXPECT_FALSE(ReadRegScanProfile(temp("missing.rpr"), mask));

    // Only a leading short root is a root.
    EXPECT_EQ(ExpandRegistryRootName(QStringLiteral("hkcu\\Software\\HKLMTool")),
              QStringLiteral("HKEY_CURRENT_USER\\Software\\HKLMTool"));
    EXPECT_TRUE(IsRegistryRootPath(QStringLiteral("hklm\\x")));
    EXPECT_FALSE(IsRegistryRootPath(QStringLiteral("Software\\HKLM")));

    vx::base::TProfileIniFile ini(temp("i.ini"));
    QVector<TIgnoreEntry> five;
    for (int i = 0; i < 5; ++i) five.append({QStringLiteral("K%1").arg(i), QString(), true});
    WriteIgnoreEntries(ini, five);
    WriteIgnoreEntries(ini, five.mid(0, 3));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("ILE2")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("ILE3")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("ILE4")));
    EXPECT_EQ(ReadIgnoreEntries(ini).size(), 3);
}

TEST(ScanConfig, TheIgnoreTestCoversAKeyAndItsValuesButNotItsSubkeys) {
    const QStringList list = {QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\A\\|"),
                              QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\B|NAME")};
    struct Case {
        const char* key;
        const char* value;
        bool ignored;
    } cases[] = {
        {"HKEY_CURRENT_USER\\Software\\a", "", true},   {"HKEY_CURRENT_USER\\Software\\A\\", "x", true},
        {"HKEY_CURRENT_USER\\Software\\A\\Sub", "", false}, {"HKEY_CURRENT_USER\\Software\\B", "name", true},
        {"HKEY_CURRENT_USER\\Software\\B", "", false},  {"HKEY_CURRENT_USER\\Software\\B", "other", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRegScanIgnored(list, QLatin1String(c.key), QLatin1String(c.value)), c.ignored) << c.key << "|" << c.value;
}

using regscantest::NullDisplay;

TEST(ScanSession, FindingsOfWalkingCategoriesProtectedKeysAndIgnoredEntriesAreDropped) {
    TScanTexts texts;
    NullDisplay display;
    std::atomic<bool> terminated{false};
    TScanSession session(texts, display, terminated);
    regscantest::importRegistry(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Gone]\r\n\"x\"=\"y\"\r\n"));
    vx::platform::setAdministratorForTesting(false);
    int errors = 0;
    const QString high = texts["strHigh"];
    const auto add = [&](int category, vx::base::HKEY root, const QString& path, TDeleteType what) {
        session.AddScanResult(texts.Caption(category), root, QStringLiteral("HKEY_LOCAL_MACHINE") + path, path, QStringLiteral("x"),
                              QString(), what, texts["strMissingFile"], high, errors, category, true);
    };
    add(catCOMActiveX, vx::base::HKEY_CURRENT_USER, QStringLiteral("\\Software\\Y"), dtKey);
    add(catDrivers, vx::base::HKEY_CURRENT_USER, QStringLiteral("\\Software\\Y"), dtKey);
    add(catUninstall, vx::base::HKEY_LOCAL_MACHINE, QStringLiteral("\\Software\\Gone"), dtValue);  // a user's HKLM
    EXPECT_EQ(errors, 0);
    add(catUninstall, 0, QStringLiteral("/home/x/.config/mimeapps.list"), dtFile);
    vx::platform::setAdministratorForTesting(std::nullopt);
    add(catUninstall, vx::base::HKEY_LOCAL_MACHINE, QStringLiteral("\\Software\\Gone"), dtValue);
    session.FIgnoreList = {QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\GONE|")};
    add(catUninstall, vx::base::HKEY_LOCAL_MACHINE, QStringLiteral("\\Software\\Gone"), dtValue);
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(session.FSessionErrorCounterArray[2], 2);
    EXPECT_EQ(session.gridScanResult.Item(1)->sSubPath, QStringLiteral("\\Software\\Gone"));
    EXPECT_EQ(session.gridScanResult.Item(2)->DeleteWhat, dtFile);
}

TEST(Statistics, DatesAreIsoOrGermanAndAnUnreadableOneIsNever) {
    vx::base::TProfileIniFile ini(temp("s.ini"));
    ini.WriteString(QStringLiteral("SRStatistik"), QStringLiteral("LastAnalysed"), QStringLiteral("16.12.2026 14:33:07"));
    ini.WriteString(QStringLiteral("SRStatistik"), QStringLiteral("LastRepaired"), QStringLiteral("kaputt"));
    ini.WriteInteger(QStringLiteral("SRStatistik"), QStringLiteral("cHighPriorityE"), 9);
    ini.WriteInteger(QStringLiteral("SRStatistik"), QStringLiteral("cHighPriorityR"), 5);
    TScanStatistics s;
    LoadStatistics(ini, s);
    EXPECT_EQ(GermanDateTimeText(s.FLastAnalysed), QStringLiteral("16.12.2026 14:33:07"));
    EXPECT_EQ(s.FLastRepaired, -1);
    EXPECT_EQ(s.FErrorCounterArray[2], 9);
    EXPECT_EQ(s.FRepairCounterArray[2], 5);
    SaveStatistics(ini, s);
    EXPECT_EQ(ini.ReadString(QStringLiteral("SRStatistik"), QStringLiteral("LastAnalysed"), QString()),
              QStringLiteral("2026-12-16T14:33:07"));
    const TStatisticsDisplay shown = ShowStatistics(s, 0, TScanTexts());
    EXPECT_EQ(shown.Label[0], QStringLiteral("9/5"));
    EXPECT_EQ(shown.LastAnalysed, QStringLiteral("Letzte Analyse am 16.12.2026 14:33:07"));
    TScanStatistics none;
    EXPECT_EQ(ShowStatistics(none, 0, TScanTexts()).Label[0], QStringLiteral("100/80"));
}
