#pragma once
// Rirozere.ini as the main program keeps it: every section and key it reads and writes, with
// types, defaults and the read-if-present rules, apart from any window. The frame copies these
// values into its pages after Load and collects them from the pages before Save.
//
// Who else reads and writes the file (through TProfileIniFile, so no program loses another's keys):
//   every program with a window   reads  [Settings] Style
//   zone monitor                  reads  [SecureDeletionZone] ShowBalloon, Minimize (its default
//                                        True; the main program's False); reads and writes
//                                        LogPhysicalDeletion, LogMonitoringApp,
//                                        LogDeletionOutOfZone, LogDeletionInZone (default True)
//   context-menu helper           reads  [General] CryptoRandomMode, CryptoRandomPlusMode, Gutman,
//                                        "DOD (ECE)", VSITR, BSI2011VS, BSI2011VSVerify,
//                                        RoundsFile (1), PlaySound (its default True),
//                                        ShowListWithCopyErrorFiles (True; nobody writes it)
//   quarantine viewer             reads  [DuplicateFinder] QuarantinePath, SecureDelete (True),
//                                        CleanQuarantine (0); reads and writes [Quarantine]
//                                        Splitter (150)
//   start and end of the main program: [Access] Lastaccess, Crash, First, [General] <version>,
//   [Boot] PreBoot (TfmMain); the scanner's own sections ([Custom Scan], [SCE<n>], [ILE<n>],
//   [SRStatistik]) and [CatPanels] belong to their pages.
#include <QString>
#include <QStringList>

#include <array>

#include "base/date_time.h"

namespace vx::base {
class TProfileIniFile;
}

namespace vx::app {

// The overwrite method as the seven radio buttons of the options page choose it.
enum class TEraseMethod {
    DoD,                // rgDoD, code 0
    CryptoRandom,       // rgFastOverwrite, code 205 (the default)
    CryptoRandomPlus,   // rgCryptoRandiomPlus, code 206
    Gutmann,            // rgGutmann, code 2
    ECE,                // rgECE, code 100
    VSITR,              // rgVSITR, code 101
    BSI2011VS,          // rgBSI2011VS, code 103 (104 with verification)
};

// The wiping library's method code of a choice.
int EraseMethodCode(TEraseMethod method, bool bsiVerify);

// What the file alone does not say, but decides what is read and written.
struct TSettingsContext {
    bool Portable = false;           // the portable copy
    bool IsAdmin = false;            // administrator: Kontext and PageFile are written
    int HotKeyActionCount = 7;       // entries of the hot-key action list (6 without the zones tab)
    QString UserDataFolder;          // with trailing "/"
};

// Entries of a list section: keys "0", "1", ... until the first gap.
QStringList ReadListSection(vx::base::TProfileIniFile& ini, const QString& section);
void WriteListSection(vx::base::TProfileIniFile& ini, const QString& section,
                      const QStringList& entries);

struct TQuillmarkSettings {
    static constexpr int MessageIdCount = 100;
    static constexpr int InfoPanelCount = 10;

    // [Settings]
    QString Style = QStringLiteral("Windows10 Dark");

    // [Layout]; HasPosition is False when Left is absent (no saved position). Left, Top, MainW and
    // MainH are the window's client rectangle, saved and restored alike (frame/placement.h).
    int MainW = 800;
    int MainH = 640;
    bool HasPosition = false;
    int Left = 0;
    int Top = 0;
    int State = 0;  // 0 normal, 2 maximised
    int ExplorerTree = 225;
    int Trop = 160;

    // [InfoLabel], [ToolbarCaptions]
    bool InfoLabelVisible = true;
    bool ToolbarCaptionsVisible = true;

    // [Messages]
    std::array<bool, MessageIdCount> MessageIDArray{};  // filled True by the constructor
    bool MessagesSectionExists = false;
    bool ShowScanFinishedMessage = true;
    bool ShowScanAgainError = true;

    // [InfoPanels]: index 0 is page 1 ... index 9 page 10.
    std::array<bool, InfoPanelCount> CategoryInfoShowArray{};

    // [Access] (the start flags Lastaccess, Crash and First belong to the start and end code)
    vx::base::TDateTime LastCheck = 0;  // "now" at load when absent
    bool ShowMain = false;

    // [WriteSettings] (read only)
    bool RegWriteCrashed = false;

    // [General]
    bool PlaySound = false;
    bool ShortHelp = true;
    bool UAPlugins = false;
    bool Kontext = false;  // never read: the shell extension's state; written by an administrator
    bool XPInfo = false;
    bool AutoSecureZone = false;
    int RoundsFile = 1;        // 1..5
    int RoundsFReespace = 1;   // 1..15
    bool CleanFreespace = false;
    bool UltrafastFreespace = true;
    bool WindowsSearchService = false;
    bool SSDSingleCryptoRandom = true;
    bool SSDTrimAfterDelete = false;
    bool CleanClustertips = false;
    bool CleanFilenames = false;
    QString UserDef;           // default UserDataFolder + "DataBackup"
    bool WatchDirs = false;
    bool ExecutePlugins = false;
    bool DNSCache = false;
    bool AutoOnlineWatch = false;
    int RoomMakerInterval = 10;        // 1..60 minutes
    int RoomMakerDaysTillDelete = 2;   // 0..30
    bool RoomMaker = false;
    int RoomMakerMode = 1;             // 0..2
    bool RoomMakerCleansRecycler = false;
    bool RoomMakerNoPlugins = false;
    bool RoomMakerAllSelectedPlugins = false;
    bool RoomMakerDefaultSelectedPlugins = true;
    int Rookie = 0;                    // 0..10
    bool Log = true;
    bool LogFile = false;
    bool Updatecheck = true;
    TEraseMethod Method = TEraseMethod::CryptoRandom;
    bool BSI2011VSVerify = false;
    bool PageFile = false;  // never read: the system's value; written by an administrator
    bool CheckPoints = false;
    bool CreateRP = true;
    QString LastPathList;

    // [Plugins], [Online] Statusfile
    QString PluginStatusFile;
    QString OnlineStatusFile;

    // [HotKeys]: an action of -1 leaves the box without a selection.
    std::array<int, 4> HotKeyAction{1, 2, 3, 4};
    std::array<int, 4> HotKey{0, 0, 0, 0};

    // [DuplicateFinder]
    int LevelSelected = 0;  // 0..3
    QString UserDefined;
    QString UserSelection;
    bool Identity = true;
    QString QuarantinePath;  // default UserDataFolder + "DFQuarantine"
    bool DoQuarantine = true;
    bool SecureDelete = true;
    int CleanQuarantine = 0;

    // List sections
    QStringList DFPathIgnore, DFFilesIgnore, ADSPathIgnore, ADSFilesIgnore, ADSStreamsIgnore;

    // [ADSScanner], [ADSGRID], [Filter], [Pluginversion], [RegScanner]
    QString ADSExtensions = QStringLiteral("*");
    QString ADSGridSettings;
    QString FilterValue = QStringLiteral("*");
    int PluginVersion = 1;
    int RegScanMode = 0;      // 0..2
    int RegScanSelection = -1;

    // [SecureDeletionZone] as the main program reads them
    bool SecureZoneShowBalloon = false;
    bool SecureZoneMinimize = false;

    TQuillmarkSettings();

    // The defaults that depend on the folders (UserDef, QuarantinePath, status files).
    void ApplyFolderDefaults(const TSettingsContext& context);

    // Reads every key the main program keeps; keys that are absent or unreadable keep or get their
    // defaults. Folders named by UserDef and QuarantinePath are checked and created here.
    void Load(vx::base::TProfileIniFile& ini, const TSettingsContext& context,
              vx::base::TDateTime now);
    // Writes every key whose condition holds, in one replacement of the file (the other
    // programs' keys stay). Raises EIniFileException when the file cannot be written.
    void Save(vx::base::TProfileIniFile& ini, const TSettingsContext& context) const;
};

}  // namespace vx::app
