#pragma once
// The options page: the tabs of pcSettings and the options that act at once (context menu, swap
// cleared at shutdown, logon starts, global hotkeys, method choice with its help, message reset,
// captions, style, backup folder). The hotkey tab lives in settings_hotkeys.cpp, the security tab
// in settings_security.cpp, the actions needing rights or the desktop in settings_actions.cpp.
#include <QString>

#include <array>
#include <functional>

#include "frame_api/main_page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace vx::app {

class TGlobalHotkeys;
class THotKeyEdit;
enum class TEraseMethod;

// What the page asks of the frame beyond IMainFrame; the frame fills these in.
struct TSettingsPageHooks {
    std::function<void(bool)> ShowPageCaptions;
    std::function<void(const QString&)> SetActiveStyle;
    std::function<void()> InitializeCategoryButtons;
    std::function<void(int)> ExecuteHotkeyAction;
    std::function<void()> ShowQuarantineView;
    std::function<void(const QString&)> UserDefinedPluginPath;
    // The free-space choice changed: the method lines of the pages follow.
    std::function<void()> MethodChoiceChanged;
    QString CategoryFile;   // Category.dat of the home page
    // The running program file (the logon entry and the swap unit start it); without it, Quillmark
    // in the frame's program folder.
    std::function<QString()> ProgramFile;
};

class TSettingsPage : public TMainPage {
    Q_OBJECT
public:
    explicit TSettingsPage(IMainFrame& frame, QWidget* parent = nullptr);
    ~TSettingsPage() override;

    TSettingsPageHooks Hooks;

    QTabWidget* pcSettings = nullptr;
    // ---- tsGeneral ----
    QCheckBox* cbShortHelp = nullptr;
    QCheckBox* cbLogbuch = nullptr;                // "Logbuch führen"
    QCheckBox* cbLogDatei = nullptr;               // "Logdatei schreiben"
    QPushButton* lblShowDirectoryLogfile = nullptr;  // "Speicherort anzeigen..."
    QCheckBox* cbKontextMenue = nullptr;
    QPushButton* btnRunAsWindowsTask = nullptr;
    QPushButton* btnRunJobtenderAsWindowsTask = nullptr;
    QPushButton* btnResetMessageIDArray = nullptr;
    QCheckBox* cbSound = nullptr;                  // "Sound nach Löschvorgang"
    QCheckBox* cbDontTouchWindowsSearchService = nullptr;  // Internet Explorer/Edge: no database work
    QCheckBox* cbShowCaptions = nullptr;
    QComboBox* cbBoxSkins = nullptr;
    QLineEdit* edtUserDef = nullptr;
    QPushButton* AdvGlowButton4 = nullptr;
    // ---- tsSecurity ----
    QRadioButton* rgFastOverwrite = nullptr;
    QRadioButton* rgDoD = nullptr;
    QRadioButton* rgGutmann = nullptr;
    QRadioButton* rgECE = nullptr;
    QRadioButton* rgVSITR = nullptr;
    QRadioButton* rgBSI2011VS = nullptr;
    QRadioButton* rgCryptoRandiomPlus = nullptr;
    QCheckBox* cbIncludeVerify = nullptr;
    QWidget* eslRounds = nullptr;
    QSpinBox* roundsfiles = nullptr;
    QSpinBox* roundsfreespace = nullptr;
    QLabel* lblHelpMethods = nullptr;
    std::array<QLabel*, 7> HelpLabels{};
    QCheckBox* cbOverwriteNT = nullptr;
    QCheckBox* cbSSDTrimAfterDelete = nullptr;
    QLabel* lblSSDLink = nullptr;
    QCheckBox* cbUltrafastFreeSpace = nullptr;
    QCheckBox* cbSSDRandomOverwrite = nullptr;
    QCheckBox* cbOverwriteSystemcheckpoints = nullptr;
    // ---- tsUpdate ----
    QCheckBox* cbUpdatecheck = nullptr;
    QPushButton* btnUpdate2 = nullptr;             // "Jetzt Update suchen"; the frame connects it
    // ---- tsHotkeys ----
    std::array<QComboBox*, 4> cmbAction{};
    std::array<THotKeyEdit*, 4> hkHotKey{};
    QPushButton* btnAcceptHotkeys = nullptr;

    // Selects a tab of pcSettings by its object name ("tsGeneral", "tsRegScan", ...).
    void SelectTab(const QString& Name);
    QString ActiveTabName() const;
    // Shows a page's own options panel on the tab Name; the page stays the owner of the values.
    void AdoptTab(const QString& Name, QWidget* Panel);

    // ---- immediate options ----
    void cbKontextMenueClick();
    void cbOverwriteNTClick();
    void btnRunAsWindowsTaskClick();
    void btnRunJobtenderAsWindowsTaskClick();
    void btnResetMessageIDArrayClick();
    void btnAcceptHotkeysClick();
    void cbShowCaptionsClick();
    void cbBoxSkinsChange();
    void AdvGlowButton4Click();
    void pcSettingsChange();
    void DoHighDPIAdaption();
    void FillStyleList();
    // A method button chosen by mouse or key: Gutmann takes no rounds.
    void MethodButtonChosen(QRadioButton* Sender);
    void HelpLabelEntered(int TextIndex);
    void HelpLabelLeft();
    // Captions of the two logon buttons from the entries found.
    void UpdateWindowsTaskButtons(bool MainProgram, bool TaskStarter);
    void RefreshLogonTaskButtons() { UpdateWindowsTaskButtons(true, true); }
    // The controls a portable copy cannot use: disabled and tagged 2.
    void ApplyPortableRestrictions();
    // Whether the extension's handler key and file-manager actions are there.
    static bool IsShellExtensionRegistered();
    // Loads the extension library and runs its registration; true when the state then is Register.
    static bool SetShellExtensionRegistered(const QString& LibraryPath, bool Register);
    // The machine's value ClearPageFileAtShutdown reads True.
    static bool ReadClearPageFileAtShutdown();

    // ---- hotkeys ----
    void RegisterHotkeys();
    void UnregisterHotkeys();
    // The entry of cmbAction<Id> (1..4; another Id takes the first box) is run.
    void ExecuteHotkey(int Id);
    TGlobalHotkeys* Hotkeys() const { return hotkeys_; }

    // The method help texts by their index (0..24); empty where none.
    static QString MethodHelpText(int Index);

    void ApplySettings(const TQuillmarkSettings& settings) override;
    void CollectSettings(TQuillmarkSettings& settings) const override;

private:
    void buildGeneralTab(QWidget* tab);
    void buildSecurityTab(QWidget* tab);
    void buildHotkeysTab(QWidget* tab);
    // settings_switches.cpp
    void buildSwitches();
    void applySwitches(const TQuillmarkSettings& settings);
    void collectSwitches(TQuillmarkSettings& settings) const;
    void applySecuritySettings(const TQuillmarkSettings& settings);
    void collectSecuritySettings(TQuillmarkSettings& settings) const;
    void applyHotkeySettings(const TQuillmarkSettings& settings);
    void collectHotkeySettings(TQuillmarkSettings& settings) const;
    // The portable information when the sender carries tag 2; true then.
    bool refusedInPortable(QWidget* Sender);
    // The shared pattern of options needing administrator rights: true when the caller may go on.
    bool askForRights(const QString& Action);
    void applyContextMenu(bool Register);
    void applyClearSwap(bool On);
    void toggleLogonEntry(bool MainProgram);

    TGlobalHotkeys* hotkeys_ = nullptr;
    bool loading_ = false;
};

}  // namespace vx::app
