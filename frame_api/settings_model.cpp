#include "frame_api/settings_model.h"

#include <QFileInfo>

#include <algorithm>

#include "frame_api/users_folder.h"
#include "base/profile_ini_file.h"

namespace vx::app {

using vx::base::TProfileIniFile;

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kLayout = QStringLiteral("Layout");
const QString kInfoLabel = QStringLiteral("InfoLabel");
const QString kToolbarCaptions = QStringLiteral("ToolbarCaptions");
const QString kMessages = QStringLiteral("Messages");
const QString kInfoPanels = QStringLiteral("InfoPanels");
const QString kAccess = QStringLiteral("Access");
const QString kGeneral = QStringLiteral("General");
const QString kHotKeys = QStringLiteral("HotKeys");
const QString kDuplicateFinder = QStringLiteral("DuplicateFinder");
const QString kSecureDeletionZone = QStringLiteral("SecureDeletionZone");
const QString kRegScanner = QStringLiteral("RegScanner");

// The seven method keys in the order the options page lists its radio buttons.
struct MethodKey {
    const char* key;
    TEraseMethod method;
};
constexpr MethodKey kMethodKeys[] = {
    {"CryptoRandomMode", TEraseMethod::CryptoRandom},
    {"CryptoRandomPlusMode", TEraseMethod::CryptoRandomPlus},
    {"DodMode", TEraseMethod::DoD},
    {"Gutman", TEraseMethod::Gutmann},
    {"DOD (ECE)", TEraseMethod::ECE},
    {"VSITR", TEraseMethod::VSITR},
    {"BSI2011VS", TEraseMethod::BSI2011VS},
};

// The read-if-present rules: an absent key leaves the value alone; a present key that cannot be
// read gives `unreadable` where the table names one, else leaves the value alone as well.
class Reader {
public:
    explicit Reader(TProfileIniFile& ini) : ini_(ini) {}

    bool present(const QString& s, const QString& k) { return ini_.ValueExists(s, k); }

    void boolean(const QString& s, const QString& k, bool& value,
                 std::optional<bool> unreadable = std::nullopt) {
        if (!present(s, k)) return;
        if (const auto v = ini_.TryReadInteger(s, k))
            value = *v != 0;
        else if (unreadable)
            value = *unreadable;
    }

    void integer(const QString& s, const QString& k, int& value, int lo, int hi) {
        if (!present(s, k)) return;
        if (const auto v = ini_.TryReadInteger(s, k)) value = std::clamp(*v, lo, hi);
    }

    void integer(const QString& s, const QString& k, int& value) {
        if (const auto v = ini_.TryReadInteger(s, k)) value = *v;
    }

    void text(const QString& s, const QString& k, QString& value) {
        if (present(s, k)) value = ini_.ReadString(s, k, value);
    }

private:
    TProfileIniFile& ini_;
};

}  // namespace

int EraseMethodCode(TEraseMethod method, bool bsiVerify) {
    switch (method) {
        case TEraseMethod::CryptoRandom: return 205;
        case TEraseMethod::CryptoRandomPlus: return 206;
        case TEraseMethod::Gutmann: return 2;
        case TEraseMethod::ECE: return 100;
        case TEraseMethod::VSITR: return 101;
        case TEraseMethod::BSI2011VS: return bsiVerify ? 104 : 103;
        case TEraseMethod::DoD: break;
    }
    return 0;
}

QStringList ReadListSection(TProfileIniFile& ini, const QString& section) {
    QStringList entries;
    for (int i = 0;; ++i) {
        const QString key = QString::number(i);
        if (!ini.ValueExists(section, key)) break;
        entries << ini.ReadString(section, key, QString());
    }
    return entries;
}

void WriteListSection(TProfileIniFile& ini, const QString& section, const QStringList& entries) {
    ini.BeginUpdate();
    ini.EraseSection(section);
    for (int i = 0; i < entries.size(); ++i) ini.WriteString(section, QString::number(i), entries[i]);
    ini.EndUpdate();
}

TQuillmarkSettings::TQuillmarkSettings() {
    MessageIDArray.fill(true);
    CategoryInfoShowArray.fill(true);
}

void TQuillmarkSettings::ApplyFolderDefaults(const TSettingsContext& context) {
    UserDef = context.UserDataFolder + QStringLiteral("DataBackup");
    QuarantinePath = context.UserDataFolder + QStringLiteral("DFQuarantine");
    PluginStatusFile = context.UserDataFolder + QStringLiteral("PluginStatus.plg");
    OnlineStatusFile = context.UserDataFolder + QStringLiteral("OnlineStatus.plg");
}

void TQuillmarkSettings::Load(TProfileIniFile& ini, const TSettingsContext& context,
                              vx::base::TDateTime now) {
    Reader r(ini);
    ApplyFolderDefaults(context);

    // [Settings] Style: a number is no style name.
    r.text(kSettings, QStringLiteral("Style"), Style);
    bool isNumber = false;
    Style.toLongLong(&isNumber);
    if (isNumber || Style.isEmpty()) Style = QStringLiteral("Windows10 Dark");

    // [DuplicateFinder]
    r.text(kDuplicateFinder, QStringLiteral("UserSelection"), UserSelection);
    r.text(kDuplicateFinder, QStringLiteral("UserDefined"), UserDefined);
    r.boolean(kDuplicateFinder, QStringLiteral("Identity"), Identity);
    r.integer(QStringLiteral("Pluginversion"), QStringLiteral("Version"), PluginVersion);
    r.boolean(kInfoLabel, QStringLiteral("Visible"), InfoLabelVisible);
    DFPathIgnore = ReadListSection(ini, QStringLiteral("DF_Path_Ignore"));

    MessageIDArray.fill(true);
    MessagesSectionExists = ini.SectionExists(kMessages);
    if (MessagesSectionExists)
        for (int i = 0; i < MessageIdCount; ++i)
            MessageIDArray[size_t(i)] = ini.ReadBool(kMessages, QString::number(i), true);
    CategoryInfoShowArray.fill(true);
    for (int i = 1; i <= InfoPanelCount; ++i)
        r.boolean(kInfoPanels, QString::number(i), CategoryInfoShowArray[size_t(i - 1)]);

    DFFilesIgnore = ReadListSection(ini, QStringLiteral("DF_Files_Ignore"));
    ADSPathIgnore = ReadListSection(ini, QStringLiteral("ADS_Path_Ignore"));
    ADSFilesIgnore = ReadListSection(ini, QStringLiteral("ADS_Files_Ignore"));
    ADSStreamsIgnore = ReadListSection(ini, QStringLiteral("ADS_Streams_Ignore"));
    r.text(QStringLiteral("ADSScanner"), QStringLiteral("Extensions"), ADSExtensions);
    r.text(QStringLiteral("ADSGRID"), QStringLiteral("SETTINGS"), ADSGridSettings);
    r.text(QStringLiteral("Filter"), QStringLiteral("Filtervalue"), FilterValue);

    r.integer(kDuplicateFinder, QStringLiteral("LevelSelected"), LevelSelected, 0, 3);
    {
        QString stored;
        r.text(kDuplicateFinder, QStringLiteral("QuarantinePath"), stored);
        if (!stored.isEmpty() && MakeUsersFolder(stored))
            QuarantinePath = stored;
        else
            MakeUsersFolder(QuarantinePath);
    }
    r.boolean(kDuplicateFinder, QStringLiteral("DoQuarantine"), DoQuarantine);
    r.boolean(kDuplicateFinder, QStringLiteral("SecureDelete"), SecureDelete);
    r.integer(kDuplicateFinder, QStringLiteral("CleanQuarantine"), CleanQuarantine, 0, 9999);

    // [General]
    r.boolean(kGeneral, QStringLiteral("PlaySound"), PlaySound);
    r.boolean(kGeneral, QStringLiteral("ShortHelp"), ShortHelp);
    r.boolean(kGeneral, QStringLiteral("UAPlugins"), UAPlugins);
    r.boolean(kGeneral, QStringLiteral("LogFile"), LogFile);
    r.integer(kGeneral, QStringLiteral("Rookie"), Rookie, 0, 10);
    r.boolean(kGeneral, QStringLiteral("XPInfo"), XPInfo);
    if (context.Portable) {
        AutoSecureZone = SecureZoneMinimize = SecureZoneShowBalloon = false;
    } else {
        r.boolean(kGeneral, QStringLiteral("AutoSecureZone"), AutoSecureZone);
        r.boolean(kSecureDeletionZone, QStringLiteral("ShowBalloon"), SecureZoneShowBalloon, true);
        r.boolean(kSecureDeletionZone, QStringLiteral("Minimize"), SecureZoneMinimize, true);
    }
    {
        QString stored;
        r.text(kGeneral, QStringLiteral("UserDef"), stored);
        if (!stored.isEmpty() && QFileInfo(stored).isDir())
            UserDef = stored;
        else
            MakeUsersFolder(UserDef);
    }
    r.boolean(kGeneral, QStringLiteral("WatchDirs"), WatchDirs);
    r.boolean(kGeneral, QStringLiteral("ExecutePlugins"), ExecutePlugins);
    r.boolean(kGeneral, QStringLiteral("DNSCache"), DNSCache);
    r.boolean(kGeneral, QStringLiteral("AutoOnlineWatch"), AutoOnlineWatch);
    r.integer(kGeneral, QStringLiteral("RoomMakerInterval"), RoomMakerInterval, 1, 60);
    r.integer(kGeneral, QStringLiteral("RoomMakerDaysTillDelete"), RoomMakerDaysTillDelete, 0, 30);
    r.boolean(kGeneral, QStringLiteral("RoomMaker"), RoomMaker, true);
    r.integer(kGeneral, QStringLiteral("RoomMakerMode"), RoomMakerMode, 0, 2);
    r.boolean(kGeneral, QStringLiteral("RoomMakerCleansRecycler"), RoomMakerCleansRecycler);
    r.boolean(kGeneral, QStringLiteral("RoomMakerNoPlugins"), RoomMakerNoPlugins);
    r.boolean(kGeneral, QStringLiteral("RoomMakerAllSelectedPlugins"), RoomMakerAllSelectedPlugins);
    r.boolean(kGeneral, QStringLiteral("RoomMakerDefaultSelectedPlugins"),
              RoomMakerDefaultSelectedPlugins);
    r.boolean(kGeneral, QStringLiteral("Log"), Log);
    if (context.Portable)
        Updatecheck = false;
    else
        r.boolean(kGeneral, QStringLiteral("Updatecheck"), Updatecheck, false);
    r.boolean(kGeneral, QStringLiteral("CleanFreespace"), CleanFreespace, true);
    r.boolean(kGeneral, QStringLiteral("UltrafastFreespace"), UltrafastFreespace);
    r.boolean(kGeneral, QStringLiteral("Windows Search Service"), WindowsSearchService);
    r.boolean(kGeneral, QStringLiteral("SSDSingleCryptoRandom"), SSDSingleCryptoRandom);
    r.boolean(kGeneral, QStringLiteral("SSDTrimAfterDelete"), SSDTrimAfterDelete);
    r.boolean(kGeneral, QStringLiteral("CleanClustertips"), CleanClustertips, true);
    r.boolean(kGeneral, QStringLiteral("CleanFilenames"), CleanFilenames, true);

    // One group of radio buttons: a True key checks its button (unchecking the others), a False
    // key unchecks its own; with none left checked the fast method is the choice.
    std::optional<TEraseMethod> checked = Method;
    for (const MethodKey& mk : kMethodKeys) {
        bool on = checked == mk.method;
        r.boolean(kGeneral, QString::fromLatin1(mk.key), on);
        if (on)
            checked = mk.method;
        else if (checked == mk.method)
            checked.reset();
    }
    Method = checked.value_or(TEraseMethod::CryptoRandom);
    r.boolean(kGeneral, QStringLiteral("BSI2011VSVerify"), BSI2011VSVerify);
    r.boolean(kGeneral, QStringLiteral("CheckPoints"), CheckPoints);
    r.boolean(kGeneral, QStringLiteral("Create RP"), CreateRP);
    r.integer(kGeneral, QStringLiteral("RoundsFile"), RoundsFile, 1, 5);
    r.integer(kGeneral, QStringLiteral("RoundsFReespace"), RoundsFReespace, 1, 15);
    {
        QString stored;
        r.text(kGeneral, QStringLiteral("LastPathList"), stored);
        LastPathList = (!stored.isEmpty() && QFileInfo(stored).isFile()) ? stored : QString();
    }

    // [Plugins], [Online]: the default also when the stored file is gone.
    for (auto [section, field] : {std::pair{QStringLiteral("Plugins"), &PluginStatusFile},
                                  std::pair{QStringLiteral("Online"), &OnlineStatusFile}}) {
        QString stored;
        r.text(section, QStringLiteral("Statusfile"), stored);
        if (!stored.isEmpty() && QFileInfo(stored).isFile()) *field = stored;
    }

    // [HotKeys]
    for (int i = 0; i < 4; ++i) {
        int action = HotKeyAction[size_t(i)];
        r.integer(kHotKeys, QStringLiteral("HotKeyAction%1").arg(i + 1), action);
        if (action >= context.HotKeyActionCount) action = 0;
        if (action < 0) action = -1;
        HotKeyAction[size_t(i)] = action;
        r.integer(kHotKeys, QStringLiteral("HotKey%1").arg(i + 1), HotKey[size_t(i)], 0, 0xFFFF);
    }

    r.integer(kLayout, QStringLiteral("ExplorerTree"), ExplorerTree, 0, 100000);
    r.integer(kLayout, QStringLiteral("Trop"), Trop, 0, 100000);
    r.boolean(kMessages, QStringLiteral("ShowScanFinishedMessage"), ShowScanFinishedMessage);
    r.boolean(kMessages, QStringLiteral("ShowScanAgainError"), ShowScanAgainError);
    r.integer(kRegScanner, QStringLiteral("Mode"), RegScanMode, 0, 2);
    r.integer(kRegScanner, QStringLiteral("Selection"), RegScanSelection);

    // Window placement: without Left there is no saved position at all.
    r.integer(kLayout, QStringLiteral("MainW"), MainW, 1, 100000);
    r.integer(kLayout, QStringLiteral("MainH"), MainH, 1, 100000);
    HasPosition = ini.TryReadInteger(kLayout, QStringLiteral("Left")).has_value();
    Left = ini.ReadInteger(kLayout, QStringLiteral("Left"), 0);
    Top = ini.ReadInteger(kLayout, QStringLiteral("Top"), 0);
    State = ini.ReadInteger(kLayout, QStringLiteral("State"), 0) == 2 ? 2 : 0;
    ToolbarCaptionsVisible = ini.ReadBool(kToolbarCaptions, QStringLiteral("Visible"), true);

    // [Access] and [WriteSettings]
    LastCheck = ini.ReadDateTime(kAccess, QStringLiteral("LastCheck"), now);
    ShowMain = ini.ReadBool(kAccess, QStringLiteral("ShowMain"), false);
    RegWriteCrashed = ini.ReadBool(QStringLiteral("WriteSettings"), QStringLiteral("Crashed"), false);
}

void TQuillmarkSettings::Save(TProfileIniFile& ini, const TSettingsContext& context) const {
    const bool installed = !context.Portable;
    ini.BeginUpdate();
    try {
        ini.WriteBool(kAccess, QStringLiteral("Crash"), false);
        if (installed) {
            ini.WriteInteger(kLayout, QStringLiteral("MainW"), MainW);
            ini.WriteInteger(kLayout, QStringLiteral("MainH"), MainH);
            ini.WriteInteger(kLayout, QStringLiteral("Left"), Left);
            ini.WriteInteger(kLayout, QStringLiteral("Top"), Top);
        }
        ini.WriteBool(kInfoLabel, QStringLiteral("Visible"), InfoLabelVisible);
        if (installed) ini.WriteInteger(kLayout, QStringLiteral("State"), State == 2 ? 2 : 0);

        ini.WriteInteger(kDuplicateFinder, QStringLiteral("LevelSelected"), LevelSelected);
        ini.WriteString(kSettings, QStringLiteral("Style"), Style);
        ini.WriteString(kDuplicateFinder, QStringLiteral("UserDefined"), UserDefined);
        ini.WriteBool(kDuplicateFinder, QStringLiteral("Identity"), Identity);
        ini.WriteInteger(QStringLiteral("Pluginversion"), QStringLiteral("Version"), PluginVersion);
        ini.WriteBool(kToolbarCaptions, QStringLiteral("Visible"), ToolbarCaptionsVisible);

        WriteListSection(ini, QStringLiteral("DF_Path_Ignore"), DFPathIgnore);
        WriteListSection(ini, QStringLiteral("DF_Files_Ignore"), DFFilesIgnore);
        for (int i = 0; i < MessageIdCount; ++i)
            ini.WriteBool(kMessages, QString::number(i), MessageIDArray[size_t(i)]);
        for (int i = 1; i <= InfoPanelCount; ++i)
            ini.WriteBool(kInfoPanels, QString::number(i), CategoryInfoShowArray[size_t(i - 1)]);
        WriteListSection(ini, QStringLiteral("ADS_Path_Ignore"), ADSPathIgnore);
        WriteListSection(ini, QStringLiteral("ADS_Files_Ignore"), ADSFilesIgnore);
        WriteListSection(ini, QStringLiteral("ADS_Streams_Ignore"), ADSStreamsIgnore);
        ini.WriteString(QStringLiteral("ADSScanner"), QStringLiteral("Extensions"), ADSExtensions);
        ini.WriteString(QStringLiteral("ADSGRID"), QStringLiteral("SETTINGS"), ADSGridSettings);
        ini.WriteString(QStringLiteral("Filter"), QStringLiteral("Filtervalue"), FilterValue);

        ini.WriteString(kDuplicateFinder, QStringLiteral("UserSelection"), UserSelection);
        ini.WriteString(kDuplicateFinder, QStringLiteral("QuarantinePath"), QuarantinePath);
        ini.WriteBool(kDuplicateFinder, QStringLiteral("DoQuarantine"), DoQuarantine);
        ini.WriteBool(kDuplicateFinder, QStringLiteral("SecureDelete"), SecureDelete);
        ini.WriteInteger(kDuplicateFinder, QStringLiteral("CleanQuarantine"), CleanQuarantine);

        ini.WriteDateTime(kAccess, QStringLiteral("LastCheck"), LastCheck);
        ini.WriteBool(kAccess, QStringLiteral("ShowMain"), ShowMain);

        ini.WriteBool(kGeneral, QStringLiteral("PlaySound"), PlaySound);
        ini.WriteBool(kGeneral, QStringLiteral("ShortHelp"), ShortHelp);
        ini.WriteBool(kGeneral, QStringLiteral("UAPlugins"), UAPlugins);
        if (context.IsAdmin && installed) ini.WriteBool(kGeneral, QStringLiteral("Kontext"), Kontext);
        ini.WriteBool(kGeneral, QStringLiteral("XPInfo"), XPInfo);
        if (installed) {
            ini.WriteBool(kGeneral, QStringLiteral("AutoSecureZone"), AutoSecureZone);
            ini.WriteBool(kSecureDeletionZone, QStringLiteral("ShowBalloon"), SecureZoneShowBalloon);
            ini.WriteBool(kSecureDeletionZone, QStringLiteral("Minimize"), SecureZoneMinimize);
        }
        ini.WriteInteger(kGeneral, QStringLiteral("RoundsFile"), RoundsFile);
        ini.WriteInteger(kGeneral, QStringLiteral("RoundsFReespace"), RoundsFReespace);
        ini.WriteBool(kGeneral, QStringLiteral("CleanFreespace"), CleanFreespace);
        ini.WriteBool(kGeneral, QStringLiteral("UltrafastFreespace"), UltrafastFreespace);
        ini.WriteBool(kGeneral, QStringLiteral("Windows Search Service"), WindowsSearchService);
        ini.WriteBool(kGeneral, QStringLiteral("SSDSingleCryptoRandom"), SSDSingleCryptoRandom);
        ini.WriteBool(kGeneral, QStringLiteral("SSDTrimAfterDelete"), SSDTrimAfterDelete);
        ini.WriteBool(kGeneral, QStringLiteral("CleanClustertips"), CleanClustertips);
        ini.WriteBool(kGeneral, QStringLiteral("CleanFilenames"), CleanFilenames);
        ini.WriteString(kGeneral, QStringLiteral("UserDef"), UserDef);
        ini.WriteBool(kGeneral, QStringLiteral("WatchDirs"), WatchDirs);
        ini.WriteBool(kGeneral, QStringLiteral("ExecutePlugins"), ExecutePlugins);
        ini.WriteBool(kGeneral, QStringLiteral("DNSCache"), DNSCache);
        ini.WriteBool(kGeneral, QStringLiteral("AutoOnlineWatch"), AutoOnlineWatch);
        ini.WriteInteger(kGeneral, QStringLiteral("RoomMakerInterval"), RoomMakerInterval);
        ini.WriteInteger(kGeneral, QStringLiteral("RoomMakerDaysTillDelete"), RoomMakerDaysTillDelete);
        ini.WriteBool(kGeneral, QStringLiteral("RoomMaker"), RoomMaker);
        ini.WriteInteger(kGeneral, QStringLiteral("RoomMakerMode"), RoomMakerMode);
        ini.WriteBool(kGeneral, QStringLiteral("RoomMakerCleansRecycler"), RoomMakerCleansRecycler);
        ini.WriteBool(kGeneral, QStringLiteral("RoomMakerNoPlugins"), RoomMakerNoPlugins);
        ini.WriteBool(kGeneral, QStringLiteral("RoomMakerAllSelectedPlugins"),
                      RoomMakerAllSelectedPlugins);
        ini.WriteBool(kGeneral, QStringLiteral("RoomMakerDefaultSelectedPlugins"),
                      RoomMakerDefaultSelectedPlugins);
        ini.WriteInteger(kGeneral, QStringLiteral("Rookie"), std::min(Rookie, 10));
        ini.WriteBool(kGeneral, QStringLiteral("Log"), Log);
        ini.WriteBool(kGeneral, QStringLiteral("LogFile"), LogFile);
        if (installed) ini.WriteBool(kGeneral, QStringLiteral("Updatecheck"), Updatecheck);
        for (const MethodKey& mk : kMethodKeys)
            ini.WriteBool(kGeneral, QString::fromLatin1(mk.key), Method == mk.method);
        ini.WriteBool(kGeneral, QStringLiteral("BSI2011VSVerify"), BSI2011VSVerify);
        if (context.IsAdmin) ini.WriteBool(kGeneral, QStringLiteral("PageFile"), PageFile);
        ini.WriteBool(kGeneral, QStringLiteral("CheckPoints"), CheckPoints);
        ini.WriteBool(kGeneral, QStringLiteral("Create RP"), CreateRP);

        if (QFileInfo(PluginStatusFile).isFile())
            ini.WriteString(QStringLiteral("Plugins"), QStringLiteral("Statusfile"), PluginStatusFile);
        if (QFileInfo(OnlineStatusFile).isFile())
            ini.WriteString(QStringLiteral("Online"), QStringLiteral("Statusfile"), OnlineStatusFile);
        if (!LastPathList.isEmpty() && QFileInfo(LastPathList).isFile())
            ini.WriteString(kGeneral, QStringLiteral("LastPathList"), LastPathList);

        for (int i = 0; i < 4; ++i) {
            ini.WriteInteger(kHotKeys, QStringLiteral("HotKeyAction%1").arg(i + 1),
                             HotKeyAction[size_t(i)]);
            ini.WriteInteger(kHotKeys, QStringLiteral("HotKey%1").arg(i + 1), HotKey[size_t(i)]);
        }
        if (installed) {
            ini.WriteInteger(kLayout, QStringLiteral("ExplorerTree"), ExplorerTree);
            ini.WriteInteger(kLayout, QStringLiteral("Trop"), Trop);
        }
        ini.WriteBool(kMessages, QStringLiteral("ShowScanFinishedMessage"), ShowScanFinishedMessage);
        ini.WriteBool(kMessages, QStringLiteral("ShowScanAgainError"), ShowScanAgainError);
        ini.WriteInteger(kRegScanner, QStringLiteral("Mode"), RegScanMode);
        if (RegScanMode > 1)
            ini.WriteInteger(kRegScanner, QStringLiteral("Selection"), RegScanSelection);
    } catch (...) {
        ini.EndUpdate();
        throw;
    }
    ini.EndUpdate();
}

}  // namespace vx::app
