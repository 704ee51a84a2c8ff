#include "regscan/check_shortcuts.h"

#include <QFile>
#include <QMimeDatabase>

#include <sys/stat.h>

#include <map>
#include <vector>

#include "base/check_privileges.h"
#include "base/ex_registry.h"
#include "base/folder_entries.h"
#include "base/known_folders.h"
#include "base/paths.h"
#include "base/profile_ini_file.h"
#include "base/shortcut.h"
#include "platform/shell_folders.h"
#include "regscan/check_extensions_shares.h"
#include "regscan/path_probe.h"
#include "regscan/scan_paths.h"

namespace vx::regscan {

using namespace vx::base;

namespace {

const QString kMenuOrder2 =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs");
const QString kMenuOrder =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs");

QString platformFolder(int csidl) {
    const vx::platform::ShellFolder folder = vx::platform::shellFolder(csidl);
    return folder.known && !folder.isVirtual ? QFile::decodeName(folder.path.c_str()) : QString();
}

// ---- check 7 ----

bool isShortcutType(const QString& path) {
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(path);
    return type.inherits(QStringLiteral("application/x-ms-shortcut")) ||
           type.inherits(QStringLiteral("application/x-desktop"));
}

class TShortcutRun {
public:
    TShortcutRun(TScanSession& s, TCategoryCheckFrame& frame, bool fixProgramFiles)
        : s_(s), frame_(frame), fix_(fixProgramFiles) {}

    // A listed folder: links may lead there, since the user named it.
    void ScanListedFolder(const QString& folder) {
        FolderVolume volume;
        FolderFd fd = OpenStartFolder(folder, volume, true);
        if (fd.ok()) ScanShortcutFolder(fd.get(), volume, folder);
    }

private:
    // Entries in name order, sub-folders walked as they come. A link is never entered (a link to
    // the home folder on the desktop would make the walk endless); it is tested as a shortcut.
    // Another mount below a listed folder is not entered either.
    void ScanShortcutFolder(int fd, const FolderVolume& volume, const QString& folder) {
        std::vector<FolderEntry> entries;
        if (!ReadFolderEntries(fd, volume, entries)) return;
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        for (const FolderEntry& entry : entries) {
            const QString link = prefix + entry.name;
            if (entry.kind == FolderEntryKind::Folder && !entry.symlink) {
                if (!entry.otherVolume) {
                    FolderFd child = OpenChildFolder(fd, entry.name, volume);
                    if (child.ok()) ScanShortcutFolder(child.get(), volume, link);
                }
                s_.PumpEvents();
                continue;
            }
            bool shortcut = entry.symlink;
            if (!shortcut) {
                // Devices, pipes and sockets have no type worth asking for.
                if (entry.kind != FolderEntryKind::File) continue;
                const QString lower = entry.name.toLower();
                shortcut = lower.endsWith(QLatin1String(".lnk")) || lower.endsWith(QLatin1String(".desktop")) ||
                           isShortcutType(link);
            }
            if (shortcut && TestShortcut(link) && s_.Terminated()) return;
            s_.PumpEvents();
        }
    }

    // True when the shortcut reached the test (the cancel flag is asked only then).
    bool TestShortcut(const QString& link) {
        const QString target = GetShortcutTarget(link, fix_).trimmed();
        if (target.isEmpty() || target.startsWith(QLatin1String("\\\\")) || onRemovableDrive(target)) return false;
        ShowProgressLine(s_, frame_.Header, link);
        // Most targets are there as written; only those that are not need the slower readings.
        struct stat st {};
        if (target.startsWith(QLatin1Char('/')) && ::stat(QFile::encodeName(target).constData(), &st) == 0) return true;
        // The target itself must be gone: programs here share their folders with others (/usr/bin),
        // so a folder that still holds the target's place says nothing about the target.
        if (!s_.IsRegScanIgnored(link, QString()) && !PathProbe().DirectoryExists(target) &&
            !target.contains(QLatin1String("://")) && !FileReferenceExists(ResolveCommandPath(target), 2)) {
            s_.AddScanResult(frame_.Caption, 0, link, QString(), QString(), target, dtFile, s_.Texts()["strInvalidpath"],
                             s_.Texts()["strMedium"], frame_.Errors, catProgramShortcuts, fix_);
            ShowProgressLine(s_, frame_.Header, link, QString(), target, TotalErrorsText(s_));
        }
        return true;
    }

    // The drive of a gone target is the drive of its nearest folder that exists; one answer per
    // device, since asking the drive table is far dearer than the walk.
    bool onRemovableDrive(const QString& target) {
        if (!target.startsWith(QLatin1Char('/'))) return false;
        QString folder = target;
        struct stat st {};
        while (true) {
            const int slash = folder.lastIndexOf(QLatin1Char('/'));
            folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
            if (::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)) break;
            if (folder == QLatin1String("/")) return false;
        }
        const auto known = removable_.find(st.st_dev);
        if (known != removable_.end()) return known->second;
        const bool removable = IsRemovableOrCDDrive(folder);
        removable_.emplace(st.st_dev, removable);
        return removable;
    }

    TScanSession& s_;
    TCategoryCheckFrame& frame_;
    bool fix_;
    std::map<dev_t, bool> removable_;
};

// ---- check 6 ----

// Relative path of a sort-order key below one of the two program menus; false for other keys.
bool menuOrderRelative(const QString& keyName, QString& relative) {
    for (const QString& area : {kMenuOrder2, kMenuOrder}) {
        const QString marker = area + QLatin1Char('\\');
        const int at = keyName.indexOf(marker, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            relative = keyName.mid(at + marker.size());
            return true;
        }
    }
    return false;
}

}  // namespace

QStringList GetDefaultShortcutDirs() {
    using namespace vx::platform;
    QStringList result;
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU})
        if (const QString folder = platformFolder(csidl); !folder.isEmpty()) result << folder;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Check 7: program shortcuts

void CheckProgramShortcuts(TScanSession& Session) {
    TCategoryCheckFrame frame(Session, catProgramShortcuts, 1);
    Session.Display().SetProgressPositions(0, -1);
    if (Session.Terminated() || !Session.FiniFile) return;
    TProfileIniFile& ini = *Session.FiniFile;
    struct TSection {
        QString Folder;
        bool Active;
    };
    std::vector<TSection> sections;
    for (int n = 0;; ++n) {
        const QString section = QStringLiteral("SCE%1").arg(n);
        if (!ini.SectionExists(section)) break;
        sections.push_back({ini.ReadString(section, QStringLiteral("name"), QString()),
                            ini.ReadBool(section, QStringLiteral("a"), true)});
    }
    const int64_t total = int64_t(sections.size());
    int64_t done = 0;
    TShortcutRun run(Session, frame, IsWin64());
    for (const TSection& section : sections) {
        Session.UpdateScanProgress(++done, total);
        if (!section.Active || section.Folder.isEmpty()) continue;
        if (!PathProbe().DirectoryExists(section.Folder)) {
            Session.Display().Log(QStringLiteral("System-Fehlerbehebung: Der Ordner für Programmverknüpfungen %1 existiert "
                                                 "nicht")
                                      .arg(section.Folder),
                                  -1, QStringLiteral("Optionen, Registerkarte \"Systemfehler\""), true, true, 1);
            continue;
        }
        run.ScanListedFolder(section.Folder);
    }
}

// ---------------------------------------------------------------------------------------------
// Check 6: obsolete start-menu entries

void CheckObsoleteStartMenu(TScanSession& Session) { CheckObsoleteStartMenu(Session, OSInfo().Enum); }

void CheckObsoleteStartMenu(TScanSession& Session, TOsEnum System) {
    TCategoryCheckFrame frame(Session, catObsoleteStartMenu, 2);
    if (System >= osWinVista || Session.Terminated()) return;
    const TTavoDirectories directories;
    const QString userPrograms = directories.GetUserFolder(TTavoDirectories::ufPrograms);
    const QString commonPrograms = directories.GetCommonFolder(TTavoDirectories::cfCommonPrograms);
    const auto folderExists = [](const QString& folder) {
        return !PathHasInvalidChars(folder) && PathProbe().DirectoryExists(folder);
    };
    const TWalkProc MenuOrderWalkProc = [&](const QString& KeyName, const QString&, uint32_t, const uint8_t*, int,
                                            bool, bool& Cancel) {
        if (Session.Terminated()) {
            Cancel = true;
            return;
        }
        const QString completePath = QStringLiteral("HKEY_CURRENT_USER\\") + KeyName;
        QString relative;
        if (!menuOrderRelative(KeyName, relative)) return;
        // The key names the folders the Windows way.
        const QString native = QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString folder1 = userPrograms + native;
        const QString folder2 = commonPrograms + native;
        ShowProgressLine(Session, frame.Header, completePath, relative);
        // A program folder stands for itself: the menu's own folder above it always exists.
        if (folderExists(folder1) || folderExists(folder2)) {
            Session.PumpEvents();
            return;
        }
        if (Session.IsRegScanIgnored(completePath, QString())) {
            ShowProgressLine(Session, frame.Header, Session.Texts()["strIgnored"]);
            return;
        }
        Session.AddScanResult(frame.Caption, HKEY_CURRENT_USER, completePath, KeyName, relative, folder1, dtKey,
                              Session.Texts()["strFolderNotExist"], Session.Texts()["strHigh"], frame.Errors,
                              catObsoleteStartMenu, false);
        ShowProgressLine(Session, frame.Header, completePath, relative, QString(), TotalErrorsText(Session));
        Session.PumpEvents();
    };
    const QString keys[2] = {kMenuOrder2, kMenuOrder};
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && Session.Terminated()) return;
        const QString key = QLatin1Char('\\') + keys[i];
        if (Session.IsRegScanIgnored(QStringLiteral("HKEY_CURRENT_USER") + key, QString())) {
            if (i == 1) return;
            continue;
        }
        TExRegistry reg(KEY_ALL_ACCESS);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (reg.OpenKey(key, false)) reg.Walk(MenuOrderWalkProc, false, false);
    }
}

}  // namespace vx::regscan
