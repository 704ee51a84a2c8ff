// The system-error scanner in the real main window, started from a folder other than the
// program's own, as a user and elevated: the first scan ends on its summary with the way on open,
// the repair makes its restore point with the Rpmaker beside the program, a task's scan repairs
// after one too, fresh settings list the XDG shortcut folders after a Windows export was imported,
// and the page's links, levels' colours and the details' repair button are there.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

#include "app/frame/logbook.h"
#include "app/frame/office_pager.h"
#include "app/pages/settings_page.h"
#include "base/ex_registry.h"
#include "base/profile_ini_file.h"
#include "base/string_list.h"
#include "base/ui/style_manager.h"
#include "frame_fixture.h"
#include "frame_api/page_table.h"
#include "platform/system_info.h"
#include "regscan/registry_cleaner_page.h"
#include "regscan/registry_quarantine_view.h"

using namespace vx::app;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

void plantLink(const QString& path, const QString& target) {
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
}

bool linkThere(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

class ScannerWindow : public FrameTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // Every question of the scanner is answered "Ja"; the texts are kept.
        answer = vx::ui::mrYes;
        // The companion beside the program; the start happens in another folder, which holds a
        // program of the same name that must never run.
        const QString install = QFileInfo(programFile).path();
        ASSERT_TRUE(QFile::copy(QStringLiteral(VX_RPMAKER), install + QStringLiteral("/Rpmaker")));
        elsewhere = q(vxtest::Sandbox::current().makeDir("elsewhere"));
        const std::string decoy = vxtest::Sandbox::current().writeFile(
            "elsewhere/Rpmaker", "#!/bin/sh\ntouch '" + vxtest::Sandbox::current().tmpDir() + "/decoy-ran'\n");
        ::chmod(decoy.c_str(), 0755);
        started = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(elsewhere));
        vx::platform::setAdministratorForTesting(GetParam());
    }
    void TearDown() override {
        QDir::setCurrent(started);
        vx::platform::setAdministratorForTesting(std::nullopt);
        FrameTest::TearDown();
    }

    // The window as a user meets it: shown, the wizard of the first start closed, the logbook
    // shown during actions, on the scanner's page reached by its tab.
    std::unique_ptr<TfmMain> openScanner() {
        auto frame = start();
        frame->show();
        if (frame->FbWizardActive) frame->SetWizardActive(false);
        frame->aopSettings->cbLogbuch->setChecked(true);
        QTabBar* tabs = frame->aopMain_noTheming->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(pgRegistryCleaner).center());
        QCoreApplication::processEvents();
        return frame;
    }
    static void click(QAbstractButton* button) {
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    QStringList findings(TRegistryCleanerPage& page) const {
        QStringList out;
        for (int r = 1; r < page.Session().gridScanResult.RowCount(); ++r)
            if (const auto* d = page.Session().gridScanResult.Item(r)) out << d->sCompletePath;
        out.sort();
        return out;
    }
    QStringList restorePoints() const {
        return QDir(q(vxtest::Sandbox::current().registryDir()) + QStringLiteral("/restore-points"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QString started, elsewhere;
    const QString home = q(vxtest::Sandbox::current().home());
    const QString system = q(vxtest::Sandbox::current().root()) + QStringLiteral("/system");
};

}  // namespace

TEST_P(ScannerWindow, TheFirstScanEndsOnItsSummaryAndTheRepairMakesItsRestorePoint) {
    const bool elevated = GetParam();
    // A Windows export imported before the first start names folders that are none here.
    vx::base::TExRegistry wine;
    vx::base::TStringList text;
    text.SetText(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\r\n"
                                "\"Desktop\"=\"C:\\\\users\\\\anna\\\\Desktop\"\r\n"
                                "\"Start Menu\"=\"C:\\\\users\\\\anna\\\\Start Menu\"\r\n"));
    wine.RegistryImportFromStringlist(text);
    const QString applications = q(vxtest::Sandbox::current().dataHome()) + QStringLiteral("/applications");
    vxtest::Sandbox::current().writeFile(applications.toStdString() + "/vx-removed.desktop",
                                         "[Desktop Entry]\nType=Application\nName=Weg\nExec=/nonexistent/vx-removed\n");
    const QString userLink = home + QStringLiteral("/.local/bin/vx-dead");
    const QString machineLink = system + QStringLiteral("/usr/local/bin/vx-gone");
    plantLink(userLink, QStringLiteral("/nonexistent/vx-dead"));
    plantLink(machineLink, QStringLiteral("/nonexistent/vx-gone"));

    auto frame = openScanner();
    TRegistryCleanerPage& page = *frame->aopRegistryCleaner;
    ASSERT_EQ(frame->ActivePageIndex(), pgRegistryCleaner);
    vx::base::TProfileIniFile& ini = *frame->SettingsFile();
    EXPECT_EQ(ini.ReadString(QStringLiteral("SCE0"), QStringLiteral("name"), QString()), home + QStringLiteral("/Desktop"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("SCE1"), QStringLiteral("name"), QString()), applications);

    // The page's own controls: the levels' colours, the links to its two tabs.
    const QModelIndex level = page.gridScanRegItems->model()->index(0, 1);
    EXPECT_TRUE(level.data(Qt::BackgroundRole).value<QColor>().isValid());
    EXPECT_TRUE(page.hlblSettingsRegScanner->isVisible());
    EXPECT_TRUE(page.hlblSettingsQuarantineRegScanner->isVisible());

    click(page.btnRegScanExpert);
    click(page.btnStartScan);
    // The end of the action came back to the page: its summary, with the way on.
    ASSERT_EQ(frame->ActivePageIndex(), pgRegistryCleaner);
    EXPECT_TRUE(page.pnlScanProgressAndSummary->isVisible());
    EXPECT_FALSE(page.pnlSelectScanSubject->isVisible());
    for (QPushButton* b : {page.btnRepair, page.btnShowScanDetails, page.btnReset}) {
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    }
    QStringList expected{applications + QStringLiteral("/vx-removed.desktop"), userLink};
    if (elevated) expected << machineLink;
    expected.sort();
    EXPECT_EQ(findings(page), expected);

    // The details show the findings with their own repair button.
    click(page.btnShowScanDetails);
    EXPECT_TRUE(page.pnlScanningResultDetails->isVisible());
    EXPECT_EQ(page.btnRepair->text(), QStringLiteral("Reparieren"));
    messages.clear();
    click(page.btnRepair);
    EXPECT_EQ(restorePoints().size(), 1u) << "the Rpmaker beside the program made its point";
    EXPECT_FALSE(QFileInfo::exists(q(vxtest::Sandbox::current().tmpDir()) + QStringLiteral("/decoy-ran")));
    for (const QString& m : messages) EXPECT_EQ(m.indexOf(QStringLiteral("Wiederherstellungspunkt")), -1) << m.toStdString();
    EXPECT_FALSE(linkThere(userLink));
    EXPECT_EQ(linkThere(machineLink), !elevated) << "the machine's link goes only elevated";
    EXPECT_EQ(page.OverallErrors(), 0);
    EXPECT_TRUE(page.pnlSelectScanSubject->isVisible());
}

// A timed "Systemfehler" repairs what it finds without a question: its restore point comes from
// the program's folder, not from the folder the program was started in.
TEST_P(ScannerWindow, ATasksScanRepairsAfterItsRestorePoint) {
    const QString help = q(vxtest::Sandbox::current().dataHome()) + QStringLiteral("/man/man1/vx-dead.1.gz");
    plantLink(help, QStringLiteral("/nonexistent/vx.1.gz"));
    auto frame = openScanner();
    messages.clear();
    frame->ExecuteTaskCommand({QStringLiteral("Systemfehler")});
    EXPECT_EQ(restorePoints().size(), 1u) << logLines(*frame).join('\n').toStdString();
    EXPECT_FALSE(linkThere(help)) << "the beginner's help links were repaired";
    for (const QString& m : messages) EXPECT_EQ(m.indexOf(QStringLiteral("Wiederherstellungspunkt")), -1) << m.toStdString();
    for (const QString& line : logLines(*frame))
        EXPECT_EQ(line.indexOf(QStringLiteral("Kein Wiederherstellungspunkt")), -1) << line.toStdString();
}

// The links lead to the scanner's tabs of the options page, whose controls are whole.
TEST_P(ScannerWindow, TheLinksOpenTheTabsWithTheirControls) {
    auto frame = openScanner();
    TRegistryCleanerPage& page = *frame->aopRegistryCleaner;
    QTest::mouseClick(page.hlblSettingsQuarantineRegScanner, Qt::LeftButton, {},
                      page.hlblSettingsQuarantineRegScanner->rect().center());
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->ActivePageIndex(), pgSettings);
    EXPECT_EQ(frame->aopSettings->ActiveTabName(), QStringLiteral("tsRegScanQuarantine"));
    EXPECT_TRUE(page.QuarantineView->cbQuarantineHeader->isVisible());
    EXPECT_EQ(frame->FGoto, pgRegistryCleaner);
    frame->GotoPage(pgRegistryCleaner, true, false);
    QTest::mouseClick(page.hlblSettingsRegScanner, Qt::LeftButton, {}, page.hlblSettingsRegScanner->rect().center());
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->ActivePageIndex(), pgSettings);
    EXPECT_EQ(frame->aopSettings->ActiveTabName(), QStringLiteral("tsRegScan"));
    // The key column takes the room the value column does not need.
    EXPECT_GT(page.lvIgnoreKeys->columnWidth(0), page.lvIgnoreKeys->width() / 2);
}

INSTANTIATE_TEST_SUITE_P(UserAndElevated, ScannerWindow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Elevated" : "User"; });

// The scanner's pages in each shipped style: the levels' colours reach the screen under the
// style's own painting, and the summary and details show their buttons. With VX_RENDER_DIR set,
// every page is saved there as a picture.
class ScannerStyles : public FrameTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        const QString name = QString::fromUtf8(GetParam());
        ASSERT_TRUE(vx::ui::TStyleManager::RegisterStyleFile(VX_THEMES_DIR "/" + name + ".vsf"));
        ASSERT_TRUE(vx::ui::TStyleManager::TrySetStyle(name));
    }
    void TearDown() override {
        vx::ui::TStyleManager::Reset();
        FrameTest::TearDown();
    }
    void save(QWidget& window, const char* what) {
        QCoreApplication::processEvents();
        if (const char* dir = std::getenv("VX_RENDER_DIR"))
            window.grab().save(QStringLiteral("%1/%2 %3.png").arg(QString::fromUtf8(dir), QString::fromUtf8(GetParam()),
                                                                  QString::fromUtf8(what)));
    }
};

TEST_P(ScannerStyles, ThePagesShowTheLevelsColoursAndTheirButtons) {
    plantLink(q(vxtest::Sandbox::current().home()) + QStringLiteral("/.local/bin/vx-dead"), QStringLiteral("/nonexistent/vx"));
    auto frame = start();
    frame->show();
    QCoreApplication::processEvents();
    if (frame->FbWizardActive) frame->SetWizardActive(false);
    frame->resize(1100, 800);
    frame->GotoPage(pgRegistryCleaner, true, false);
    TRegistryCleanerPage& page = *frame->aopRegistryCleaner;
    page.btnRegScanExpert->click();
    page.gridScanRegItems->clearSelection();
    page.gridScanRegItems->setCurrentIndex(QModelIndex());
    save(*frame, "Systemfehler Auswahl");
    const QImage grid = page.gridScanRegItems->viewport()->grab().toImage();
    const qreal ratio = grid.devicePixelRatio();
    int rows = 0;
    for (int r = 0; r < page.gridScanRegItems->model()->rowCount(); ++r) {
        const QModelIndex cell = page.gridScanRegItems->model()->index(r, 1);
        const QRect at = page.gridScanRegItems->visualRect(cell);
        if (!grid.rect().contains(QPoint(int((at.right() - 3) * ratio), int(at.center().y() * ratio)))) continue;
        const QColor shown = grid.pixelColor(int((at.right() - 3) * ratio), int(at.center().y() * ratio));
        const QColor wanted = cell.data(Qt::BackgroundRole).value<QColor>();
        EXPECT_LE(std::abs(shown.red() - wanted.red()) + std::abs(shown.green() - wanted.green()) +
                      std::abs(shown.blue() - wanted.blue()),
                  24)
            << "row " << r << ": " << shown.name().toStdString() << " for " << wanted.name().toStdString();
        ++rows;
    }
    EXPECT_GE(rows, 10);

    page.btnStartScan->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(page.pnlScanProgressAndSummary->isVisible());
    save(*frame, "Systemfehler Zusammenfassung");
    page.btnShowScanDetails->click();
    EXPECT_TRUE(page.btnRepair->isVisible());
    save(*frame, "Systemfehler Details");
    frame->aopSettings->SelectTab(QStringLiteral("tsRegScan"));
    frame->GotoPage(pgSettings, false, false);
    save(*frame, "Systemfehler Einstellungen");
    frame->aopSettings->SelectTab(QStringLiteral("tsRegScanQuarantine"));
    save(*frame, "Systemfehler Quarantaene");
}

INSTANTIATE_TEST_SUITE_P(Shipped, ScannerStyles, ::testing::Values("Windows10 Clear Day", "Windows10 Dark"),
                         [](const auto& info) {
                             return std::string(info.param).find("Dark") != std::string::npos ? "Dark" : "ClearDay";
                         });
