#include "regscan/check_extensions_shares.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <vector>

#include "base/check_privileges.h"
#include "base/mimeapps_list.h"
#include "base/registry_root_names.h"
#include "regscan/check_linux.h"
#include "platform/descriptor_walk.h"
#include "platform/ipc.h"
#include "platform/registry.h"
#include "regscan/path_probe.h"
#include "regscan/scan_paths.h"

namespace vx::regscan {

using namespace vx::base;
namespace reg = vx::platform::registry;

namespace {

const QString kFileExtsKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts");
const QString kHelpKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\Help");
const QString kHtmlHelpKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\HTML Help");
const QString kSharedDllsKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls");
const QString kSharesKey = QStringLiteral("\\SYSTEM\\ControlSet001\\Services\\lanmanserver\\Shares");

// The views a two-view check walks, in order.
std::vector<uint32_t> bothViews() {
    std::vector<uint32_t> views{KEY_WOW64_32KEY};
    if (IsWin64()) views.push_back(KEY_WOW64_64KEY);
    return views;
}

void resetBar(TScanSession& s) { s.Display().SetProgressPositions(0, -1); }

// ---- the user's association lists ----

struct TMimeList {
    QString File;
    std::vector<TMimeAppsEntry> Entries;  // the two sections that name applications
};

std::vector<TMimeList> readMimeLists(TScanSession& s) {
    std::vector<TMimeList> lists;
    for (const std::string& path : {UserMimeAppsListPath(), UserDataMimeAppsListPath()}) {
        TMimeList list;
        list.File = QFile::decodeName(path.c_str());
        if (s.IsRegScanIgnored(list.File, QString())) continue;
        std::string text;
        if (ReadTextFileNoFollow(path, text) != 0) continue;
        for (TMimeAppsEntry& entry : ParseMimeAppsList(text))
            if ((entry.Section == "Default Applications" || entry.Section == "Added Associations") &&
                !entry.DesktopIds.empty())
                list.Entries.push_back(std::move(entry));
        if (!list.Entries.empty()) lists.push_back(std::move(list));
    }
    return lists;
}

void checkMimeLists(TScanSession& s, TCategoryCheckFrame& frame, const std::vector<TMimeList>& lists,
                    int64_t total, int64_t& done) {
    if (lists.empty()) return;
    const std::set<std::string> live = DesktopIdsIn(DesktopEntryFolders());
    for (const TMimeList& list : lists) {
        for (const TMimeAppsEntry& entry : list.Entries) {
            if (s.Terminated()) return;
            s.UpdateScanProgress(++done, total);
            const QString type = QString::fromStdString(entry.MimeType);
            if (s.IsRegScanIgnored(list.File, type)) {
                ShowProgressLine(s, frame.Header, s.Texts()["strIgnored"]);
                continue;
            }
            ShowProgressLine(s, frame.Header, list.File, type);
            bool named = false;
            QStringList ids;
            for (const std::string& id : entry.DesktopIds) {
                named = named || live.count(id) != 0;
                ids << QString::fromStdString(id);
            }
            if (named) continue;
            s.AddScanResult(frame.Caption, 0, list.File, QString::fromStdString(entry.Section), type,
                            ids.join(QLatin1Char(';')), dtValue, s.Texts()["strMissingKey"],
                            s.Texts()["strMedium"], frame.Errors, catFileExtensions, false);
            ShowProgressLine(s, frame.Header, list.File, type, QString(), TotalErrorsText(s));
        }
    }
}

// ---- Samba's user shares ----

struct TUserShare {
    QString File;
    QString Folder;  // empty: the file names none
};

// The "path=" line of a share file, when the file is a regular one of the user's own.
bool readUserShare(const QString& file, QString& folder) {
    folder.clear();
    vx::platform::UniqueFd fd(vx::platform::openNoFollow(QFile::encodeName(file).toStdString(), O_RDONLY));
    if (!fd.ok()) return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != vx::platform::invokingUserId())
        return false;
    // A share file is a handful of short lines; anything far larger is not one.
    if (st.st_size > 64 * 1024) return false;
    QByteArray bytes(int(st.st_size), '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    bytes.truncate(got);
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("path=")) {
            folder = QString::fromUtf8(line.mid(5));
            break;
        }
    }
    return true;
}

std::vector<TUserShare> readUserShares(TScanSession& s) {
    std::vector<TUserShare> shares;
    QString folder = PathProbe().UserSharesFolder;
    if (folder.isEmpty() || s.IsRegScanIgnored(folder, QString())) return shares;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return shares;
    QStringList names;
    while (dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String("..")) names << name;
    }
    ::closedir(dir);
    names.sort();
    for (const QString& name : std::as_const(names)) {
        TUserShare share;
        share.File = folder + QLatin1Char('/') + name;
        if (readUserShare(share.File, share.Folder)) shares.push_back(share);
    }
    return shares;
}

}  // namespace

QString CompletePathOf(HKEY Root, const QString& KeyPath) {
    return RootKeyToName(Root) + (KeyPath.startsWith(QLatin1Char('\\')) ? QString() : QStringLiteral("\\")) + KeyPath;
}

void ShowProgressLine(TScanSession& Session, const QString& Header, const QString& Info1,
                      const QString& Info2, const QString& Info3, const QString& Info4) {
    Session.ShowScanInfo(Header, Info1, Info2, Info3, Info4, false, false);
}

QString TotalErrorsText(const TScanSession& Session) {
    return FormatText(Session.Texts()["strTotalErrors"], {QString::number(Session.OverallErrors())});
}

bool DefaultViewFlag() { return sizeof(void*) == 8 && IsWin64(); }

QStringList ReadRegistryStringList(HKEY RootKey, const QString& KeyPath, const QString& ValueName) {
    QStringList list;
    reg::Key key;
    if (reg::openKey(RootKey, KeyPath.toStdString(), reg::KEY_READ, key) != reg::ERROR_SUCCESS) return list;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (reg::queryValue(key, ValueName.toStdString(), &type, &data) != reg::ERROR_SUCCESS) return list;
    const size_t units = data.size() / 2;
    QString current;
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
        if (unit != 0) {
            current += QChar(unit);
            continue;
        }
        if (current.isEmpty()) return list;
        list << current;
        current.clear();
    }
    // Data that ends without its terminator still holds its last string.
    if (!current.isEmpty()) list << current;
    return list;
}

// ---------------------------------------------------------------------------------------------
// Check 3: file extensions

void CheckFileExtensionKey(TScanSession& Session, bool Flag, TRegistry& Registry,
                           const QString& SubKeyPath, const QString& SubKeyName, int64_t Total,
                           int64_t& Done, int& Errors) {
    const QString header = Session.FCurrentHeader;
    Session.UpdateScanProgress(++Done, Total);
    ShowProgressLine(Session, header, SubKeyPath);
    if (Flag) return;
    if (SubKeyName.size() <= 1 || !SubKeyName.startsWith(QLatin1Char('.')) || HasValidOpenWith(Registry))
        return;
    const QString complete = GetRegKeyPathText(&Registry);
    Session.AddScanResult(Session.Texts().Caption(catFileExtensions), HKEY_CURRENT_USER, complete, SubKeyPath,
                          QString(), SubKeyName, dtKey, Session.Texts()["strMissingKey"],
                          Session.Texts()["strMedium"], Errors, catFileExtensions, DefaultViewFlag());
    ShowProgressLine(Session, header, complete, QString(), QString(), TotalErrorsText(Session));
}

void CheckFileExtensions(TScanSession& Session) {
    TCategoryCheckFrame frame(Session, catFileExtensions, 1);
    resetBar(Session);
    if (Session.Terminated()) return;
    // The store's area and each association list are areas of their own on the ignore list.
    const bool storeIgnored = Session.IsRegScanIgnored(CompletePathOf(HKEY_CURRENT_USER, kFileExtsKey), QString());
    const int64_t storeTotal = storeIgnored ? 0 : CountRegSubKeys(HKEY_CURRENT_USER, kFileExtsKey, false);
    const std::vector<TMimeList> lists = readMimeLists(Session);
    int64_t total = storeTotal, done = 0;
    for (const TMimeList& list : lists) total += int64_t(list.Entries.size());
    if (storeTotal > 0) {
        const QString header = frame.Header;
        WalkRegistrySubKeys(
            Session.TerminatedFlag(), false, HKEY_CURRENT_USER, kFileExtsKey,
            [&](bool Flag, TRegistry& Registry, const QString& SubKeyPath, const QString& SubKeyName,
                int64_t Total, int64_t& Done, int& Errors, bool) {
                Session.FCurrentHeader = header;
                CheckFileExtensionKey(Session, Flag, Registry, SubKeyPath, SubKeyName, Total, Done, Errors);
            },
            total, done, frame.Errors, false, false);
    }
    checkMimeLists(Session, frame, lists, total, done);
}

// ---------------------------------------------------------------------------------------------
// Check 4: help files

namespace {

void helpStore(TScanSession& Session, TCategoryCheckFrame& frame) {
    resetBar(Session);
    if (Session.Terminated()) return;
    int64_t total = 0, done = 0;
    const auto CheckHelpKey = [&](const QString& KeyPath, bool CountOnly) {
        const QString complete = CompletePathOf(HKEY_LOCAL_MACHINE, KeyPath);
        if (Session.IsRegScanIgnored(complete, QString())) return;
        for (uint32_t view : bothViews()) {
            TRegistry reg(KEY_ALL_ACCESS | view);
            reg.SetRootKey(HKEY_LOCAL_MACHINE);
            // The store keeps a key in one view only unless something wrote both: a view without
            // the key says nothing about the other.
            if (!reg.OpenKey(KeyPath, false)) continue;
            const QStringList names = reg.GetValueNames();
            if (CountOnly) {
                total += names.size();
                continue;
            }
            for (const QString& name : names) {
                Session.UpdateScanProgress(++done, total);
                if (Session.IsRegScanIgnored(complete, name)) {
                    ShowProgressLine(Session, frame.Header, Session.Texts()["strIgnored"]);
                    continue;
                }
                QString folder;
                bool text = true;
                try {
                    const TRegDataType kind = reg.GetDataType(name);
                    text = kind == rdString || kind == rdExpandString;
                    if (text) folder = reg.ReadString(name);
                } catch (const std::exception&) {
                    text = false;
                }
                // A value that is not a text names no folder: it is left, the next one tested.
                if (text) {
                    QString file = folder;
                    if (!file.isEmpty() && !file.endsWith(QLatin1Char('\\')) && !file.endsWith(QLatin1Char('/')))
                        file += QLatin1Char('\\');
                    file += name;
                    ShowProgressLine(Session, frame.Header, complete, file);
                    if (!FileReferenceExists(file, 2)) {
                        Session.AddScanResult(frame.Caption, HKEY_LOCAL_MACHINE, complete, KeyPath, name, file,
                                              dtValue, Session.Texts()["strMissingFile"], Session.Texts()["strLow"],
                                              frame.Errors, catHelpAndResources, view == KEY_WOW64_64KEY);
                        ShowProgressLine(Session, frame.Header, complete, file, QString(), TotalErrorsText(Session));
                    }
                }
                if (Session.Terminated()) return;
            }
        }
    };
    CheckHelpKey(kHelpKey, true);
    CheckHelpKey(kHtmlHelpKey, true);
    CheckHelpKey(kHelpKey, false);
    if (Session.Terminated()) return;
    CheckHelpKey(kHtmlHelpKey, false);
}

}  // namespace

void CheckHelpFiles(TScanSession& Session) {
    RunCheckParts(Session, catHelpAndResources, 0, helpStore, CheckLinuxHelpLinks);
}

// ---------------------------------------------------------------------------------------------
// Check 9: shared libraries

namespace {

void sharedLibraryStore(TScanSession& Session, TCategoryCheckFrame& frame) {
    if (Session.Terminated()) return;
    const QString complete = CompletePathOf(HKEY_LOCAL_MACHINE, kSharedDllsKey);
    if (Session.IsRegScanIgnored(complete, QString())) return;
    const std::vector<uint32_t> views = bothViews();
    std::vector<QStringList> names(views.size());
    int64_t total = 0, done = 0;
    for (size_t v = 0; v < views.size(); ++v) {
        TRegistry reg(KEY_ALL_ACCESS | views[v]);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(kSharedDllsKey, false)) names[v] = reg.GetValueNames();
        total += names[v].size();
    }
    resetBar(Session);
    for (size_t v = 0; v < views.size(); ++v) {
        TRegistry reg(KEY_ALL_ACCESS | views[v]);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(kSharedDllsKey, false)) continue;
        for (const QString& name : std::as_const(names[v])) {
            Session.UpdateScanProgress(++done, total);
            if (Session.IsRegScanIgnored(complete, name)) {
                ShowProgressLine(Session, frame.Header, Session.Texts()["strIgnored"]);
                continue;
            }
            ShowProgressLine(Session, frame.Header, complete, name);
            if (!FileReferenceExists(name, 2)) {
                Session.AddScanResult(frame.Caption, HKEY_LOCAL_MACHINE, complete, kSharedDllsKey, name, name,
                                      dtValue, Session.Texts()["strMissingFile"], Session.Texts()["strHigh"],
                                      frame.Errors, catSharedDLLs, views[v] == KEY_WOW64_64KEY);
                ShowProgressLine(Session, frame.Header, complete, name, QString(), TotalErrorsText(Session));
            }
            if (Session.Terminated()) return;
            Session.PumpEvents();
        }
    }
}

}  // namespace

void CheckSharedDLLs(TScanSession& Session) {
    RunCheckParts(Session, catSharedDLLs, 2, sharedLibraryStore, CheckLinuxLibraries);
}

// ---------------------------------------------------------------------------------------------
// Check 10: shared folders

void CheckSharedFolders(TScanSession& Session) {
    TCategoryCheckFrame frame(Session, catSharedFolder, 2);
    if (Session.Terminated()) return;
    const QString complete = CompletePathOf(HKEY_LOCAL_MACHINE, kSharesKey);
    const bool storeIgnored = Session.IsRegScanIgnored(complete, QString());
    const std::vector<TUserShare> userShares = readUserShares(Session);
    int64_t total = int64_t(userShares.size()), done = 0;
    const auto CheckShareValues = [&](const QString& KeyPath) {
        TRegistry reg(KEY_ALL_ACCESS);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(KeyPath, false)) return;
        const QStringList shares = reg.GetValueNames();
        total += shares.size();
        resetBar(Session);
        for (const QString& share : shares) {
            Session.UpdateScanProgress(++done, total);
            if (Session.Terminated()) return;
            if (Session.IsRegScanIgnored(complete, share)) {
                ShowProgressLine(Session, frame.Header, Session.Texts()["strIgnored"]);
                continue;
            }
            ShowProgressLine(Session, frame.Header, complete, share);
            const QStringList lines = ReadRegistryStringList(HKEY_LOCAL_MACHINE, KeyPath, share);
            QString folder;
            for (const QString& line : lines) {
                const int eq = line.indexOf(QLatin1Char('='));
                if (eq > 0 && line.left(eq).compare(QLatin1String("Path"), Qt::CaseInsensitive) == 0) {
                    folder = line.mid(eq + 1);
                    break;
                }
            }
            if (!lines.isEmpty() && folder.contains(QLatin1String(":\\")) && !PathProbe().DirectoryExists(folder)) {
                Session.AddScanResult(frame.Caption, HKEY_LOCAL_MACHINE, complete, KeyPath, share, QString(), dtValue,
                                      Session.Texts()["strFolderNotExist"], Session.Texts()["strHigh"], frame.Errors,
                                      catSharedFolder, DefaultViewFlag());
                ShowProgressLine(Session, frame.Header, complete, share, QString(), TotalErrorsText(Session));
            }
            if (Session.Terminated()) return;
        }
    };
    if (!storeIgnored) CheckShareValues(kSharesKey);
    for (const TUserShare& share : userShares) {
        if (Session.Terminated()) return;
        Session.UpdateScanProgress(++done, total);
        ShowProgressLine(Session, frame.Header, share.File, share.Folder);
        // Samba takes absolute paths only; anything else is no folder to test.
        if (!share.Folder.startsWith(QLatin1Char('/')) || PathProbe().DirectoryExists(share.Folder)) continue;
        Session.AddScanResult(frame.Caption, 0, share.File, QString(), QString(), share.Folder, dtFile,
                              Session.Texts()["strFolderNotExist"], Session.Texts()["strHigh"], frame.Errors,
                              catSharedFolder, false);
        ShowProgressLine(Session, frame.Header, share.File, share.Folder, QString(), TotalErrorsText(Session));
    }
}

}  // namespace vx::regscan
