// The scanner page's result view, repair button and registry quarantine on the offscreen
// platform, driven by real clicks and key presses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "base/profile_ini_file.h"
#include "frame_api/cancel_flags.h"
#include "frame_api/settings_model.h"
#include "platform/registry.h"
#include "regscan/registry_cleaner_page.h"
#include "regscan/registry_quarantine_view.h"
#include "regscan/registry_viewer_view.h"
#include "regscan/scan_result_view.h"
#include "tests/regscan/regscan_support.h"
#include "tests/support/sandbox.h"

using namespace vx::regscan;
using vx::app::TRegistryCleanerPage;
namespace reg = vx::platform::registry;

namespace {

QString folder() { return QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + "/"; }

bool keyThere(const char* key) {
    reg::Key k;
    return reg::openKey(reg::HKEY_CURRENT_USER, key, reg::KEY_READ, k) == reg::ERROR_SUCCESS;
}

class StandIn : public vx::app::IMainFrame, public vx::app::IRegScanHost {
public:
    std::unique_ptr<vx::base::TProfileIniFile> ini = std::make_unique<vx::base::TProfileIniFile>(folder() + "Rirozere.ini");
    vx::app::TQuillmarkSettings settings;
    vx::app::TCancelFlags flags;
    QStringList log, boxes, questions, opened;
    void OpenWithShell(const QString& Target) override { opened << Target; }
    bool busy = false;
    void GotoPage(int, bool, bool) override {}
    int ActivePageIndex() const override { return vx::app::pgRegistryCleaner; }
    bool IsBusy() const override { return busy; }
    bool IsPortable() const override { return false; }
    bool IsAdmin() const override { return true; }
    vx::base::TProfileIniFile* SettingsFile() override { return ini.get(); }
    vx::app::TQuillmarkSettings& Settings() override { return settings; }
    void ShowWarningMessage(const QString& Text) override { boxes << Text; }
    void ShowErrorMessage(const QString& Text) override { boxes << Text; }
    // Every question is switched off: the answer is the one given for that case.
    int AskQuestionOnce(const QString& Text, int ID, int Suppressed, bool, int, int, bool) override {
        questions << QString::number(ID) + ":" + Text;
        return Suppressed;
    }
    void AddLogEntryEx(const QString& Msg, int, const QString& Detail, bool, bool, int Kind) override {
        log << QString::number(Kind) + ":" + Msg + (Detail.isEmpty() ? "" : " / " + Detail);
    }
    void BeginEndAction(bool, bool, const QString&) override {}
    void BeginActionProgress(bool) override {}
    void EndActionProgress(bool) override {}
    void SetGlobalProgress(bool) override {}
    void ShowProgressPercent(int) override {}
    void SetBusy(bool Busy) override { busy = Busy; }
    vx::app::TCancelFlags& CancelFlags() override { return flags; }
    void SetPageBadge(const QString&) override {}
    void StatisticsChanged() override {}
    void RoomMakerBar(int&, int&) override {}
    void SetRoomMakerBar(int, int) override {}
    const vx::base::LanguageDocument* LanguageDocument() override { return nullptr; }
};

class ResultPage : public ::testing::Test {
protected:
    void SetUp() override {
        frame.ini->WriteString("Custom Scan", "strApplicationPath", "1");
        page = std::make_unique<TRegistryCleanerPage>(frame, frame);
        page->resize(900, 700);
        page->LoadRegistryBackup(folder());
    }
    void finding(vx::base::HKEY root, const QString& complete, const QString& sub, const QString& value,
                 TDeleteType what, int category, bool view64 = true) {
        TScanSession& s = page->Session();
        s.KeyProtected = nullptr;
        int errors = 0;
        s.AddScanResult(s.Texts().Caption(category), root, complete, sub, value, "detail " + complete, what, "Grund",
                        s.Texts()["strHigh"], errors, category, view64);
        const int row = page->Repairer().FindSummaryRow(category);
        const int count = row < 0 ? 1 : s.gridSummary.Object(1, row).toInt() + 1;
        s.SetSummaryRow(s.Texts().Caption(category) + QStringLiteral(" = %1").arg(count), category,
                        row < 0 ? s.gridSummary.GetFreeGridRow(0) : row, 2, count);
    }
    void showDetails() {
        page->SetApplicationStatus(asScanSummary);
        page->show();
        QTest::mouseClick(page->btnShowScanDetails, Qt::LeftButton);
        QApplication::processEvents();
    }
    // The quarantine listed afresh. The options page adopts the panel onto its tab; here it
    // stands as a window of its own.
    std::unique_ptr<vx::app::TRegQuarantineView> quarantine() {
        std::unique_ptr<vx::app::TRegQuarantineView> view(page->QuarantineView);
        view->setParent(nullptr);
        view->show();
        QTest::mouseClick(view->btnRefreshQuarantine, Qt::LeftButton);
        return view;
    }
    StandIn frame;
    std::unique_ptr<TRegistryCleanerPage> page;
};

}  // namespace

TEST_F(ResultPage, TheRepairButtonRepairsWithTheQuestionSwitchedOffAndTheBackupIsOnDisk) {
    regscantest::importRegistry("[HKEY_CURRENT_USER\\Software\\Btn]\r\n\"v\"=\"1\"\r\n\r\n");
    finding(reg::HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\Btn", "\\Software\\Btn", "", dtKey,
            catApplicationPath);
    page->SetApplicationStatus(asScanSummary);
    page->show();
    ASSERT_TRUE(page->btnRepair->isEnabled());
    QTest::mouseClick(page->btnRepair, Qt::LeftButton);
    EXPECT_FALSE(keyThere("Software\\Btn")) << frame.log.join('\n').toStdString();
    ASSERT_FALSE(frame.questions.isEmpty());
    EXPECT_TRUE(frame.questions[0].startsWith("5:"));
    EXPECT_EQ(page->OverallErrors(), 0);
    EXPECT_EQ(page->Statistics.FRepairCounter, 1);
    QFile file(folder() + "RegBackup.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<ELEMENT"));
    EXPECT_FALSE(frame.busy);
}

TEST_F(ResultPage, SearchTicksAndColoursTheSummaryFiltersACategoryAndTheClipboardNamesEveryKind) {
    finding(reg::HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\K", "\\Software\\K", "", dtKey, catApplicationPath);
    finding(reg::HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\V", "\\Software\\V", "val", dtValue, catSharedDLLs);
    finding(0, "/gone/file.lnk", "", "", dtFile, catSharedDLLs);
    finding(0, "/x", "", "", dtNone, catSharedDLLs);
    showDetails();
    vx::app::TScanResultView& view = *page->ResultView;
    ASSERT_EQ(page->ApplicationStatus(), asScanDetails);

    QTest::keyClicks(view.edtNarrowDownResults, "FILE.LNK");
    EXPECT_EQ(page->Session().gridScanResult.CountCheckedRows(), 1);
    EXPECT_TRUE(view.edtNarrowDownResults->styleSheet().contains("#008000"));
    EXPECT_TRUE(page->btnRepair->isEnabled());
    QTest::keyClicks(view.edtNarrowDownResults, "zzz");
    EXPECT_TRUE(view.edtNarrowDownResults->styleSheet().contains("#ff0000"));
    EXPECT_FALSE(page->btnRepair->isEnabled());
    view.edtNarrowDownResults->clear();
    EXPECT_TRUE(view.edtNarrowDownResults->styleSheet().contains("#808080"));
    EXPECT_EQ(page->Session().gridScanResult.CountCheckedRows(), 0);

    view.CopyToClipBoard1Click();
    const QStringList lines = QApplication::clipboard()->text().split("\r\n");
    EXPECT_EQ(lines.size(), 4 * 7 + 1);
    for (const char* kind : {"Delete Key", "Delete Value", "Delete File", "Delete UNDEFINED-ERROR"})
        EXPECT_TRUE(lines.contains(kind)) << kind;
    EXPECT_EQ(lines[0], QString(20, '-'));

    // A double-click on the shared libraries' summary row shows only their three findings.
    page->SetApplicationStatus(asScanSummary);
    const int summaryRow = page->Repairer().FindSummaryRow(catSharedDLLs);
    const QModelIndex cell = page->gridSummary->model()->index(summaryRow - 1, 0);
    QApplication::processEvents();
    const QRect at = page->gridSummary->visualRect(cell);
    QTest::mouseClick(page->gridSummary->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(page->gridSummary->viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_EQ(page->ApplicationStatus(), asScanDetails);
    EXPECT_EQ(page->gridScanResult->model()->rowCount(), 3);
    EXPECT_TRUE(view.img2->isVisible());
    EXPECT_FALSE(page->lblDetailHeader->text().isEmpty());
    QTest::mouseClick(view.btnResetFilterDetail, Qt::LeftButton);
    EXPECT_EQ(page->gridScanResult->model()->rowCount(), 4);
    EXPECT_FALSE(view.img2->isVisible());
}

TEST_F(ResultPage, IgnoreKeepsTheValueNameOnlyForAValueAndSavesPendingListEdits) {
    finding(reg::HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\Ig", "\\Software\\Ig", "name", dtValue,
            catApplicationPath);
    finding(reg::HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\Ik", "\\Software\\Ik", "name", dtKey,
            catApplicationPath);
    page->LoadRegScanIgnoreList();
    // An edit of the list view not saved yet.
    page->edtRegKey->setText("HKCU\\Software\\Pending");
    QTest::mouseClick(page->btnAddToRegScanIgnoreList, Qt::LeftButton);
    ASSERT_TRUE(page->FRegScanIgnoreListChanged);
    showDetails();
    vx::app::TScanResultView& view = *page->ResultView;
    for (int i = 0; i < 2; ++i) {
        page->gridScanResult->setCurrentIndex(page->gridScanResult->model()->index(0, 0));
        view.Ignoreproblem1Click();
    }
    QStringList entries;
    for (int i = 0; i < page->lvIgnoreKeys->topLevelItemCount(); ++i)
        entries << page->lvIgnoreKeys->topLevelItem(i)->text(0) + "|" + page->lvIgnoreKeys->topLevelItem(i)->text(1);
    EXPECT_TRUE(entries.contains("HKEY_CURRENT_USER\\SOFTWARE\\IG|NAME")) << entries.join(' ').toStdString();
    EXPECT_TRUE(entries.contains("HKEY_CURRENT_USER\\SOFTWARE\\IK|")) << entries.join(' ').toStdString();
    EXPECT_TRUE(entries.filter("PENDING").size() == 1) << "the pending edit survived the reload";
    EXPECT_EQ(page->OverallErrors(), 0);
}

TEST_F(ResultPage, AQuarantineSearchForADateTicksTwoEntriesAndRestoreGivesBackExactlyThose) {
    TRegBackup& backup = page->RegistryBackup();
    const auto entry = [&](const char* key, const char* time) {
        QDomElement e = backup.AddElement("Programmpfade", QString("HKEY_CURRENT_USER\\") + key, "Grund", time, true);
        backup.AddKeyItem(e, QString("HKEY_CURRENT_USER\\") + key, true);
        backup.AddValueItem(e, QString("HKEY_CURRENT_USER\\") + key, "v", true, true, 4, QByteArray("\x07\0\0\0", 4));
    };
    entry("Software\\Q1", "02.03.2024 10:00:00");
    entry("Software\\Q2", "05.03.2024 11:00:00");
    entry("Software\\Q3", "02.03.2024 12:00:00");
    const auto adopted = quarantine();
    vx::app::TRegQuarantineView& view = *adopted;
    ASSERT_EQ(view.gridQuarantine->rowCount(), 3);
    QTest::keyClicks(view.edtNarrowQUarantineRegScanner, "02.03.2024");
    EXPECT_TRUE(view.edtNarrowQUarantineRegScanner->styleSheet().contains("#008000"));
    int checked = 0;
    for (int r = 0; r < 3; ++r) checked += view.gridQuarantine->item(r, 0)->checkState() == Qt::Checked;
    EXPECT_EQ(checked, 2);
    QTest::mouseClick(view.btnInvertSelectionQuarantine, Qt::LeftButton);
    QTest::mouseClick(view.btnInvertSelectionQuarantine, Qt::LeftButton);
    ASSERT_TRUE(view.btnRestoreQuarantine->isEnabled());
    QTest::mouseClick(view.btnRestoreQuarantine, Qt::LeftButton);
    EXPECT_TRUE(keyThere("Software\\Q1"));
    EXPECT_TRUE(keyThere("Software\\Q3"));
    EXPECT_FALSE(keyThere("Software\\Q2"));
    ASSERT_EQ(view.gridQuarantine->rowCount(), 1);
    EXPECT_EQ(view.gridQuarantine->item(0, 2)->text(), "HKEY_CURRENT_USER\\Software\\Q2");
    QFile file(folder() + "RegBackup.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "saved after the restore";
    EXPECT_EQ(file.readAll().count("<ELEMENT"), 1);
    // Clear takes the ticked entry out of the backup.
    QTest::mouseClick(view.btnSelectAllQuarantine, Qt::LeftButton);
    QTest::mouseClick(view.btnClearQuarantine, Qt::LeftButton);
    EXPECT_TRUE(backup.Elements().isEmpty());
    EXPECT_FALSE(keyThere("Software\\Q2"));
    EXPECT_FALSE(frame.busy);
}

// Values the repair took from one key come back in the order they had there, whatever order
// the list shows when they are ticked.
TEST_F(ResultPage, RestoredValuesComeBackInTheirOrderInTheKey) {
    regscantest::importRegistry(
        "[HKEY_CURRENT_USER\\Software\\Order]\r\n\"keep\"=\"1\"\r\n\"b\"=\"2\"\r\n\"c\"=\"3\"\r\n\"a\"=\"4\"\r\n"
        "\"d\"=\"5\"\r\n\r\n");
    for (const char* name : {"b", "c", "a", "d"})
        finding(reg::HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\Order", "\\Software\\Order", name, dtValue,
                catApplicationPath);
    page->SetApplicationStatus(asScanSummary);
    page->show();
    QTest::mouseClick(page->btnRepair, Qt::LeftButton);
    const auto names = [] {
        reg::Key k;
        std::vector<std::string> out;
        if (reg::openKey(reg::HKEY_CURRENT_USER, "Software\\Order", reg::KEY_READ, k) == reg::ERROR_SUCCESS)
            reg::valueNames(k, out);
        return out;
    };
    ASSERT_EQ(names(), std::vector<std::string>{"keep"}) << frame.log.join('\n').toStdString();
    const auto adopted = quarantine();
    vx::app::TRegQuarantineView& view = *adopted;
    ASSERT_EQ(view.gridQuarantine->rowCount(), 4);
    // Narrowing sorts the list; a click on a column header sorts it too.
    QTest::keyClicks(view.edtNarrowQUarantineRegScanner, "Order");
    QTest::mouseClick(view.btnRestoreQuarantine, Qt::LeftButton);
    EXPECT_EQ(view.gridQuarantine->rowCount(), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"keep", "b", "c", "a", "d"}));
}

// "Goto Key..." on a registry finding opens the viewer on the key with the value chosen; a finding
// of the 32-bit view is shown below Wow6432Node only where its value lies there.
TEST_F(ResultPage, GotoKeyOpensTheReadOnlyViewerAtTheKeyAndValue) {
    regscantest::importRegistry(
        "[HKEY_CURRENT_USER\\Software\\Jump\\Deep\\Er]\r\n\"val\"=\"hallo\"\r\n\"n\"=dword:00000007\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\App]\r\n\"q\"=\"64\"\r\n\"p\"=\"64\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\App]\r\n\"p\"=\"32\"\r\n\r\n");
    finding(reg::HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\Jump\\Deep\\Er", "\\Software\\Jump\\Deep\\Er", "VAL",
            dtValue, catApplicationPath);
    finding(reg::HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE\\SOFTWARE\\App", "\\SOFTWARE\\App", "p", dtValue,
            catApplicationPath, false);
    showDetails();
    vx::app::TScanResultView& view = *page->ResultView;
    QTableView* grid = page->gridScanResult;
    const auto gotoRow = [&](const QString& path) {
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QModelIndex at = grid->model()->index(r, 0);
            if (page->Session().gridScanResult.Item(view.Filter->mapToSource(at).row() + 1)->sCompletePath != path)
                continue;
            grid->scrollTo(at);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
        }
        view.pmScanResults->findChild<QAction*>("GotoKey1")->trigger();
        QApplication::processEvents();
    };
    // 64-bit findings on light red, the others on light green, in black whatever the style.
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        const QModelIndex at = grid->model()->index(r, 1);
        const int source = view.Filter->mapToSource(at).row() + 1;
        const bool view64 = page->Session().gridScanResult.Item(source)->b64BITRegistryAccess;
        EXPECT_EQ(at.data(Qt::BackgroundRole).value<QBrush>().color(),
                  view64 ? QColor(0xFF, 0xDA, 0xD9) : QColor(0xE6, 0xFF, 0xE6));
        EXPECT_EQ(at.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
    }
    gotoRow("HKEY_CURRENT_USER\\Software\\Jump\\Deep\\Er");
    ASSERT_NE(view.RegistryViewer, nullptr);
    vx::app::TRegistryViewer& viewer = *view.RegistryViewer;
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.edtKeyPath->text(), "HKEY_CURRENT_USER\\Software\\Jump\\Deep\\Er");
    ASSERT_EQ(viewer.lvValues->rowCount(), 2);
    const int shown = viewer.lvValues->currentRow();
    ASSERT_GE(shown, 0);
    EXPECT_EQ(viewer.lvValues->item(shown, 0)->text(), "val");
    EXPECT_EQ(viewer.lvValues->item(shown, 2)->text(), "hallo");
    EXPECT_EQ(viewer.lvValues->item(1 - shown, 2)->text(), "0x00000007 (7)");

    gotoRow("HKEY_LOCAL_MACHINE\\SOFTWARE\\App");
    EXPECT_EQ(viewer.edtKeyPath->text(), "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\App");
    EXPECT_EQ(viewer.lvValues->item(viewer.lvValues->currentRow(), 2)->text(), "32");

    using V = vx::app::TRegistryViewer;
    EXPECT_EQ(V::JumpTarget("HKEY_LOCAL_MACHINE\\Software\\App", "q", false), "HKEY_LOCAL_MACHINE\\Software\\App")
        << "the value is not below Wow6432Node";
    EXPECT_EQ(V::JumpTarget("HKEY_LOCAL_MACHINE\\Software\\App", "p", true), "HKEY_LOCAL_MACHINE\\Software\\App");
    EXPECT_EQ(V::JumpTarget("hkey_local_machine\\software\\App", "p", false),
              "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\App");

    // A key that is gone shows its nearest parent and is not made by looking.
    EXPECT_FALSE(viewer.OpenAt("HKEY_CURRENT_USER\\Software\\Jump\\Gone\\Sub", ""));
    EXPECT_EQ(viewer.CurrentKeyPath(), "HKEY_CURRENT_USER\\Software\\Jump");
    EXPECT_FALSE(keyThere("Software\\Jump\\Gone"));
}

// The detail's "(Info)" buttons search the web for the finding's own text, quoted and encoded.
TEST_F(ResultPage, InfoButtonsSearchTheWebForTheEncodedText) {
    finding(reg::HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\A&B", "\\Software\\A&B", "x y#", dtValue,
            catApplicationPath);
    showDetails();
    vx::app::TScanResultView& view = *page->ResultView;
    ASSERT_TRUE(view.btnRechercheValueName_->isVisible());
    QTest::mouseClick(view.btnRechercheKey_, Qt::LeftButton);
    QTest::mouseClick(view.btnRechercheValueName_, Qt::LeftButton);
    ASSERT_EQ(frame.opened.size(), 2);
    EXPECT_EQ(frame.opened[0], "https://duckduckgo.com/?q=%22HKEY_CURRENT_USER%5CSoftware%5CA%26B%22");
    EXPECT_EQ(frame.opened[1], "https://duckduckgo.com/?q=%22x%20y%23%22");
}
