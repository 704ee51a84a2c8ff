// The options on the real window: the switches the wipes read, the update tab, the reset of the
// home page's arrangement and the routines the hotkeys run, through clicks on the page; and the
// portable copy's current step under the progress bars.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/frame/progress_area.h"
#include "app/frame/tray.h"
#include "app/frame/updates.h"
#include "app/pages/mobile_usage_page.h"
#include "app/pages/settings_page.h"
#include "frame_api/settings_model.h"
#include "frame_fixture.h"

using namespace vx::app;

namespace {

class OptionsOnTheWindow : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        answer = vx::ui::mrYes;
    }
    // The window on its options page, the tab of that name in front.
    std::unique_ptr<TfmMain> onTab(const char* tab) {
        auto frame = start();
        frame->GotoPage(pgSettings, false, false);
        frame->aopSettings->SelectTab(QString::fromLatin1(tab));
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        return frame;
    }
    // A run before this one: the setup wizard of the very first start stays away.
    void afterAFirstRun() { start({"-HIDE"})->SaveSettings(); }
    static void click(QWidget* w) {
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
    }
    static QString dataFile(const char* name) {
        return QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/VXQuillmark/" +
               name;
    }

    // The messages since `from` that begin with the text.
    int shown(const char* text, size_t from = 0) const {
        int n = 0;
        for (size_t i = from; i < messages.size(); ++i)
            if (messages[i].startsWith(QString::fromUtf8(text))) ++n;
        return n;
    }
};

}  // namespace

// The file-manager menu is the user's own: an ordinary user's click registers and removes it with
// no question about administrator rights, and the box always shows what is really there.
TEST_F(OptionsOnTheWindow, TheFileManagerMenuNeedsNoRightsAndTheBoxShowsWhatIsThere) {
    const QString library = QFileInfo(programFile).absolutePath() + "/libVXShredderShellExt.so";
    ASSERT_TRUE(QFile::copy(VX_SHELL_EXT_LIBRARY, library));
    answer = vx::ui::mrNo;
    auto frame = onTab("tsGeneral");
    QCheckBox* box = frame->aopSettings->cbKontextMenue;
    ASSERT_FALSE(box->isChecked());
    const size_t before = messages.size();
    click(box);
    EXPECT_TRUE(TSettingsPage::IsShellExtensionRegistered());
    EXPECT_TRUE(box->isChecked());
    click(box);
    EXPECT_FALSE(TSettingsPage::IsShellExtensionRegistered());
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(shown("Um diese Funktionen", before), 0) << "rights were asked for";
    // A registration that fails leaves the box clear.
    ASSERT_TRUE(QFile::remove(library));
    click(box);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(shown("Fehler beim Versuch", before), 1);
}

TEST_F(OptionsOnTheWindow, TheSwitchesActAtOnceAndAreKeptAcrossARestart) {
    {
        auto frame = onTab("tsSecurity");
        TSettingsPage* page = frame->aopSettings;
        TQuillmarkSettings& s = frame->Settings();
        const bool ultrafast = s.UltrafastFreespace, ssd = s.SSDSingleCryptoRandom;
        EXPECT_EQ(page->cbUltrafastFreeSpace->isChecked(), ultrafast);
        click(page->cbUltrafastFreeSpace);
        click(page->cbSSDRandomOverwrite);
        // The next wipe reads the new choice; no save in between.
        EXPECT_EQ(s.UltrafastFreespace, !ultrafast);
        EXPECT_EQ(s.SSDSingleCryptoRandom, !ssd);
        // On a system without restore points the restore-point switch has nothing to do.
        EXPECT_FALSE(page->cbOverwriteSystemcheckpoints->isEnabled());
        EXPECT_FALSE(page->cbOverwriteSystemcheckpoints->toolTip().isEmpty());

        page->SelectTab("tsGeneral");
        EXPECT_FALSE(s.PlaySound);
        click(page->cbSound);
        EXPECT_TRUE(s.PlaySound);

        page->SelectTab("tsUpdate");
        EXPECT_EQ(page->pcSettings->tabText(page->pcSettings->currentIndex()), "Update");
        EXPECT_TRUE(page->cbUpdatecheck->isChecked());
        click(page->cbUpdatecheck);
        EXPECT_FALSE(s.Updatecheck);
        frame->SaveSettings();
    }
    auto again = start({"-HIDE"});
    TSettingsPage* page = again->aopSettings;
    EXPECT_TRUE(page->cbSound->isChecked());
    EXPECT_FALSE(page->cbUpdatecheck->isChecked());
    EXPECT_EQ(page->cbUltrafastFreeSpace->isChecked(), again->Settings().UltrafastFreespace);
    EXPECT_EQ(page->cbSSDRandomOverwrite->isChecked(), again->Settings().SSDSingleCryptoRandom);
}

TEST_F(OptionsOnTheWindow, JetztUpdateSuchenRunsTheCheckAndSaysWhatItFound) {
    afterAFirstRun();
    auto frame = onTab("tsUpdate");
    // As the program block starts them, without the timed check; then an address that is never
    // fetched: the check fails without leaving this machine.
    frame->Settings().Updatecheck = false;
    frame->StartUpdateChecks();
    frame->Updates()->FUpdateUrl = QStringLiteral("http://127.0.0.1:1/control.inf");
    const size_t before = messages.size();
    click(frame->aopSettings->btnUpdate2);
    EXPECT_EQ(shown("Die Suche nach einer neuen Version ist fehlgeschlagen", before), 1);
}

TEST_F(OptionsOnTheWindow, TheResetFindsTheSavedArrangementAndRemovesItOnYes) {
    // The arrangement is saved beside the settings of an earlier run.
    afterAFirstRun();
    {
        QFile file(dataFile("Category.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("arrangement");
    }
    auto frame = onTab("tsGeneral");
    QPushButton* reset = frame->aopSettings->btnResetMessageIDArray;
    ASSERT_TRUE(reset->isEnabled()) << "a saved arrangement is something to reset";
    const size_t before = messages.size();
    click(reset);
    EXPECT_EQ(shown("Möchten Sie auch die Sortierung der Funktionen", before), 1);
    EXPECT_FALSE(QFile::exists(dataFile("Category.dat")));
    EXPECT_FALSE(reset->isEnabled());
}

TEST_F(OptionsOnTheWindow, EachHotkeyActionRunsItsOwnRoutine) {
    auto frame = start({"-HIDE"});
    const struct {
        int action;
        const char* logged;
    } cases[] = {
        {2, "Starte Aktion Online Spuren beseitigen"},
        {3, "Bereinige Verzeichnisliste: START"},
        {4, "Starte Aktion Online-Profil Spuren beseitigen"},
    };
    for (const auto& c : cases) {
        frame->ExecuteHotkeyAction(c.action);
        const QStringList lines = logLines(*frame);
        EXPECT_TRUE(lines.filter(QString::fromUtf8(c.logged)).size() == 1)
            << c.action << ": " << lines.join('\n').toStdString();
    }
}

TEST_F(OptionsOnTheWindow, TheTrayMenuListsItsEntriesAndFunctionsInOrder) {
    auto frame = start({"-HIDE"});
    QStringList top, functions;
    for (QAction* a : frame->Tray()->pmTray->actions()) {
        if (!a->isVisible()) continue;
        top << (a->isSeparator() ? "-" : a->text());
        if (a->menu())
            for (QAction* f : a->menu()->actions()) functions << f->text();
    }
    EXPECT_EQ(top, QStringList({"Anzeigen", "-", "Funktionen", "-", "Aufgabenplaner", "-",
                                "Einstellungen...", "Über Vellumtrex Rirozere ...", "-",
                                "Rechner herunterfahren", "-", "Beenden"}));
    EXPECT_EQ(functions, QStringList({"Dateimanager", "Online-Spuren", "Systemfehler",
                                      "Plug-Ins u. Co.", "Datenträger", "Verzeichnisse",
                                      "Duplikat-Finder", "Laufwerksbelegung", "Versteckte Dateien",
                                      "Löschzonen"}));
    // An entry goes to its page.
    frame->show();
    for (QAction* a : frame->Tray()->pmTray->actions())
        if (a->menu())
            for (QAction* f : a->menu()->actions())
                if (f->text() == "Verzeichnisse") f->trigger();
    EXPECT_EQ(frame->ActivePageIndex(), pgDirectories);
}

TEST_F(OptionsOnTheWindow, TheTitleBarPlannerButtonIsGuardedInThePortableCopy) {
    afterAFirstRun();
    auto frame = onTab("tsGeneral");
    ASSERT_TRUE(frame->btnPlaner);
    frame->btnPlaner->setProperty("tag", 2);
    const size_t before = messages.size();
    click(frame->btnPlaner);
    EXPECT_EQ(shown("Diese Funktion ist in der Portable Version nicht verfügbar", before), 1);
}

TEST_F(OptionsOnTheWindow, ThePortableCopyShowsWhatItCopiesUnderTheProgressBars) {
    // The stored build the copy is made from, beside the program file.
    const auto& box = vxtest::Sandbox::current();
    box.writeFile("install/ver64/Quillmark_64", "main program build");
    box.writeFile("install/ver64/libVudevare64.so.8", "library");
    box.writeFile("install/Themes/Windows10 Dark.vsf", "style");
    box.makeDir("install/Plugins");
    const std::string stick = box.makeDir("stick");
    afterAFirstRun();
    auto frame = start();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    frame->GotoPage(pgMobileUsage, false, false);
    ASSERT_EQ(frame->ActivePageIndex(), pgMobileUsage);
    TMobileUsagePage* page = frame->aopMobileUsage;
    page->Hooks.ChooseFolder = [&] { return QString::fromStdString(stick); };
    // What the label under the bars says each time the copy names its current step.
    QLabel* label = frame->ProgressArea()->lblCurrentAktionInfo;
    QStringList shown;
    bool labelVisible = false;
    const auto frameHook = page->Hooks.CurrentAction;
    ASSERT_TRUE(frameHook);
    page->Hooks.CurrentAction = [&](const QString& text) {
        frameHook(text);
        shown << label->text();
        labelVisible |= label->isVisible();
    };
    click(page->btnCreateUSBVersion);

    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(stick) + "/Vellumtrex Roamkit 8_64/Quillmark"));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), "Kopiere: Vellumtrex Rirozere Basisdateien");
    EXPECT_TRUE(shown.contains("Quillmark")) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains("Erzeuge Themes und Styles"));
    EXPECT_TRUE(shown.contains("Windows10 Dark.vsf"));
    EXPECT_TRUE(labelVisible) << "shown while the copy runs";
    EXPECT_EQ(shown.last(), "") << "cleared at the end";
}
