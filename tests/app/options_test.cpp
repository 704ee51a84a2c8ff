// The options page: logon entries, hotkeys (values, and real key grabs on a virtual display),
// the method buttons and the reset of switched-off messages.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

#include "app/hotkey_map.h"
#include "app/logon_entries.h"
#include "frame_api/main_frame.h"
#include "app/pages/settings_hotkeys.h"
#include "app/pages/settings_page.h"
#include "frame_api/settings_model.h"
#include "tests/support/sandbox.h"
#include "tests/support/virtual_display.h"

using namespace vx::app;

namespace {

class OptionsFrame : public IMainFrame {
  public:
    void GotoPage(int Page, bool, bool) override { page = Page; }
    int ActivePageIndex() const override { return page; }
    bool IsBusy() const override { return false; }
    bool IsPortable() const override { return false; }
    bool IsAdmin() const override { return true; }
    vx::base::TProfileIniFile* SettingsFile() override { return nullptr; }
    TQuillmarkSettings& Settings() override { return settings; }
    int AskQuestion(const QString& text) override {
        questions << text;
        return answer;
    }
    void ShowInfoMessage(const QString& text) override { infos << text; }

    int page = 0;
    int answer = vx::ui::mrNo;
    QStringList questions, infos;
    TQuillmarkSettings settings;
};

QString autostart() { return QString::fromStdString(vxtest::Sandbox::current().configHome()) + "/autostart/"; }

}  // namespace

TEST(LogonEntries, BothNamesAreCreatedFoundAndRemovedAndTheCaptionsFollow) {
    OptionsFrame frame;
    TSettingsPage page(frame);
    page.Hooks.ProgramFile = [] { return QStringLiteral("/opt/vellum trex/Quillmark"); };
    EXPECT_EQ(page.btnRunAsWindowsTask->text(), "Rirozere automatisch bei der Anmeldung starten");
    EXPECT_EQ(page.btnRunJobtenderAsWindowsTask->text(), "Aufgabenstarter automatisch bei der Anmeldung starten");

    page.btnRunAsWindowsTaskClick();
    ASSERT_TRUE(IsLogonEntryPresent(MainProgramLogonName));
    EXPECT_FALSE(IsLogonEntryPresent(TaskStarterLogonName));
    EXPECT_EQ(page.btnRunAsWindowsTask->text(), "Rirozere NICHT automatisch bei der Anmeldung starten");
    EXPECT_EQ(frame.infos.last(), "Vellumtrex Rirozere wird <b>jetzt automatisch</b> bei der Anmeldung gestartet");
    QFile entry(autostart() + "VellumtrexQuillmark.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("Exec=\"/opt/vellum trex/Quillmark\" \"-hide\"\n"));

    page.btnRunJobtenderAsWindowsTaskClick();
    EXPECT_TRUE(IsLogonEntryPresent(TaskStarterLogonName));
    EXPECT_EQ(page.btnRunJobtenderAsWindowsTask->text(),
              "Aufgabenstarter NICHT automatisch bei der Anmeldung starten");

    page.btnRunAsWindowsTaskClick();
    page.btnRunJobtenderAsWindowsTaskClick();
    EXPECT_FALSE(QFileInfo::exists(autostart() + "VellumtrexQuillmark.desktop"));
    EXPECT_FALSE(QFileInfo::exists(autostart() + "VellumtrexShredderJT7.desktop"));
    EXPECT_EQ(page.btnRunAsWindowsTask->text(), "Rirozere automatisch bei der Anmeldung starten");
    EXPECT_EQ(page.btnRunJobtenderAsWindowsTask->text(), "Aufgabenstarter automatisch bei der Anmeldung starten");
    EXPECT_EQ(frame.infos.last(),
              "Vellumtrex Rirozere - Aufgabenstarter wird nicht mehr bei der Anmeldung gestartet");
}

TEST(LogonEntries, ExecLineKeepsEveryArgumentWhole) {
    // A path with quote, dollar, backslash and percent stays one argument of the entry.
    EXPECT_EQ(DesktopExecLine("/a b/q\"$x\\y%", {"-hide"}),
              "\"/a b/q\\\\\"\\\\$x\\\\\\\\y%%\" \"-hide\"");
}

TEST(LogonEntries, ALinkInPlaceOfTheEntryIsNotWrittenThrough) {
    QDir().mkpath(autostart());
    const QString victim = QString::fromStdString(vxtest::Sandbox::current().home()) + "/victim";
    QFile(victim).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(victim, autostart() + "VellumtrexQuillmark.desktop"));
    EXPECT_FALSE(IsLogonEntryPresent(MainProgramLogonName));
    WriteLogonEntry({MainProgramLogonName, "x", "/bin/true", {}});
    EXPECT_EQ(QFileInfo(victim).size(), 0);
}

TEST(Hotkeys, ShortcutValuesMapToModifiersKeysAndKeysyms) {
    const struct {
        int value;
        int flags;
        unsigned xmask;
        int vk;
        uint32_t keysym;
    } rows[] = {
        {0x78 | ShortcutCtrl | ShortcutAlt, 3, 4 | 8, 0x78, 0xffc6},  // Ctrl+Alt+F9
        {'A' | ShortcutShift, 4, 1, 'A', 'a'},
        {'7', 0, 0, '7', '7'},
        {0x2E | ShortcutShift | ShortcutCtrl | ShortcutAlt, 7, 13, 0x2E, 0xffff},
        {0x61, 0, 0, 0x61, 0xffb1},  // keypad 1
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(HotKeyModifiers(r.value), r.flags);
        EXPECT_EQ(XModifierMask(r.value), r.xmask);
        EXPECT_EQ(HotKeyVirtualKey(r.value), r.vk);
        EXPECT_EQ(VirtualKeyToKeysym(r.vk), r.keysym);
    }
    EXPECT_EQ(ShortcutValueFromQtKey(Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier),
              0x78 | ShortcutCtrl | ShortcutAlt);
    EXPECT_EQ(ShortcutValueFromQtKey(Qt::Key_Control, Qt::ControlModifier), 0);
    EXPECT_EQ(ShortcutValueFromQtKey(Qt::Key_1, Qt::KeypadModifier), 0x61);
    EXPECT_EQ(ShortcutText(0x78 | ShortcutCtrl | ShortcutAlt), "Strg+Alt+F9");
}

TEST(Hotkeys, TheFieldsChangeEnablesAcceptAndThePressedEntryRuns) {
    OptionsFrame frame;
    TSettingsPage page(frame);
    QList<int> ran;
    page.Hooks.ExecuteHotkeyAction = [&](int action) { ran << action; };
    EXPECT_FALSE(page.btnAcceptHotkeys->isEnabled());
    QTest::keyClick(page.hkHotKey[1], Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(page.hkHotKey[1]->HotKey(), 0x78 | ShortcutCtrl | ShortcutAlt);
    EXPECT_TRUE(page.btnAcceptHotkeys->isEnabled());
    page.cmbAction[1]->setCurrentIndex(3);
    page.btnAcceptHotkeysClick();
    EXPECT_FALSE(page.btnAcceptHotkeys->isEnabled());
    EXPECT_EQ(frame.settings.HotKey[1], 0x78 | ShortcutCtrl | ShortcutAlt);
    page.ExecuteHotkey(2);
    page.cmbAction[0]->setCurrentIndex(0);
    page.ExecuteHotkey(1);  // "Keine"
    page.ExecuteHotkey(9);  // another id takes the first box
    EXPECT_EQ(ran, QList<int>{3});
}

TEST(Hotkeys, ASyntheticKeyOnTheDisplayRunsTheHotkeyWithoutAnyWindowAndATakenOneIsSilent) {
    vxtest::VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "no display: " << display.why();
    if (!vxtest::haveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    // Not Ctrl+Alt+F9: X keeps Ctrl+Alt with the function keys for switching consoles.
    const QString value = QString::number('K' | ShortcutCtrl | ShortcutAlt);
    auto start = [&](QProcess& p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromStdString(display.display()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        p.setProcessEnvironment(env);
        p.start(VX_HOTKEY_HELPER, {value});
        EXPECT_TRUE(p.waitForReadyRead(10000));
        return QString::fromLatin1(p.readLine()).trimmed();
    };
    QProcess holder;
    ASSERT_EQ(start(holder), "ready 1");
    QProcess second;
    EXPECT_EQ(start(second), "ready 0") << "a taken combination is refused";

    for (const char* lockState : {"", "Num_Lock"}) {
        SCOPED_TRACE(lockState);
        if (*lockState) display.run({"xdotool", "key", lockState});
        display.run({"xdotool", "key", "ctrl+alt+k"});
        ASSERT_TRUE(holder.waitForReadyRead(10000)) << "the hotkey did not arrive";
        EXPECT_EQ(QString::fromLatin1(holder.readLine()).trimmed(), "hotkey 2");
    }
    EXPECT_FALSE(second.waitForReadyRead(300));
    for (QProcess* p : {&holder, &second}) {
        p->terminate();
        p->waitForFinished(5000);
    }
}

TEST(MethodButtons, GutmannTakesNoRoundsAndALoadDoesNotRunTheRule) {
    OptionsFrame frame;
    TSettingsPage page(frame);
    QTest::mouseClick(page.rgGutmann, Qt::LeftButton, {}, QPoint(4, page.rgGutmann->height() / 2));
    EXPECT_TRUE(page.rgGutmann->isChecked());
    EXPECT_FALSE(page.roundsfiles->isEnabled());
    EXPECT_FALSE(page.roundsfreespace->isEnabled());
    EXPECT_EQ(frame.settings.Method, TEraseMethod::Gutmann);
    QTest::mouseClick(page.rgDoD, Qt::LeftButton, {}, QPoint(4, page.rgDoD->height() / 2));
    EXPECT_TRUE(page.roundsfiles->isEnabled());
    EXPECT_TRUE(page.roundsfreespace->isEnabled());

    TQuillmarkSettings loaded;
    loaded.Method = TEraseMethod::Gutmann;
    page.ApplySettings(loaded);
    EXPECT_TRUE(page.rgGutmann->isChecked());
    EXPECT_TRUE(page.roundsfiles->isEnabled());

    page.HelpLabelEntered(page.HelpLabels[6]->property("tag").toInt());
    EXPECT_TRUE(page.lblHelpMethods->text().startsWith("Sicherste Variante."));
    page.HelpLabelLeft();
    EXPECT_EQ(page.lblHelpMethods->text(),
              "Wählen Sie bitte die Methode aus, mit der Ihre Daten gelöscht werden sollen.");
}

TEST(MessageReset, YesRemovesTheHomeArrangementNoKeepsItBothShowEveryMessage) {
    for (int answer : {vx::ui::mrYes, vx::ui::mrNo}) {
        SCOPED_TRACE(answer);
        OptionsFrame frame;
        frame.answer = answer;
        TSettingsPage page(frame);
        const QString category = QString::fromStdString(vxtest::Sandbox::current().home()) + "/Category.dat";
        {
            QFile file(category);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("arrangement");
        }
        int rebuilt = 0;
        page.Hooks.CategoryFile = category;
        page.Hooks.InitializeCategoryButtons = [&] { ++rebuilt; };
        TQuillmarkSettings loaded;
        loaded.MessageIDArray[42] = false;
        loaded.CategoryInfoShowArray[3] = false;
        page.ApplySettings(loaded);
        ASSERT_TRUE(page.btnResetMessageIDArray->isEnabled());
        frame.settings = loaded;

        page.btnResetMessageIDArray->click();
        EXPECT_EQ(frame.questions.value(0),
                  "Möchten Sie auch die Sortierung der Funktionen auf der Home Seite zurücksetzen?");
        EXPECT_EQ(QFileInfo::exists(category), answer != vx::ui::mrYes);
        EXPECT_EQ(rebuilt, answer == vx::ui::mrYes ? 1 : 0);
        EXPECT_TRUE(frame.settings.MessageIDArray[42]);
        EXPECT_TRUE(frame.settings.CategoryInfoShowArray[3]);
        EXPECT_FALSE(page.btnResetMessageIDArray->isEnabled());
        QFile::remove(category);
    }
}
