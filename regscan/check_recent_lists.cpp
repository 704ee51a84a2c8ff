#include "regscan/check_recent_lists.h"

#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/check_privileges.h"
#include "base/ex_registry.h"
#include "platform/descriptor_walk.h"
#include "platform/shell_folders.h"
#include "regscan/check_extensions_shares.h"
#include "regscan/path_probe.h"
#include "regscan/scan_paths.h"

namespace vx::regscan {

using namespace vx::base;

namespace {

const QString kRunMRU = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU");
const QString kMuiCacheOld = QStringLiteral("\\Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache");
const QString kMuiCache = QStringLiteral("\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache");
const QString kOpenSaveMRU = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU");
const QString kApplets = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Applets");
const QString kHKCU = QStringLiteral("HKEY_CURRENT_USER");

// A bookmark file far larger than this is no list of recent files.
constexpr off_t kMaxBookmarkFile = 64 << 20;

bool hasExtension(const QString& path) {
    const int sep = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.indexOf(QLatin1Char('.'), sep + 1) >= 0;
}

bool isNetworkPath(const QString& text) { return text.startsWith(QLatin1String("\\\\")); }

struct TBookmark {
    QString Href;
    QString File;  // the local file it names; empty for another kind of address
};

// The user's own regular file, read without following a link and without waiting on a pipe.
bool readBookmarkFile(const QString& path, QByteArray& bytes) {
    vx::platform::UniqueFd fd(vx::platform::openNoFollow(QFile::encodeName(path).toStdString(), O_RDONLY | O_NONBLOCK));
    if (!fd.ok()) return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxBookmarkFile) return false;
    bytes.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    bytes.truncate(got);
    return true;
}

std::vector<TBookmark> readBookmarks(const QString& path) {
    std::vector<TBookmark> bookmarks;
    QByteArray bytes;
    if (!readBookmarkFile(path, bytes)) return bookmarks;
    QXmlStreamReader xml(bytes);
    // A file cut short still gives the bookmarks before the fault.
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("bookmark")) continue;
        TBookmark bookmark;
        bookmark.Href = xml.attributes().value(QLatin1String("href")).toString();
        if (bookmark.Href.isEmpty()) continue;
        const QUrl url(bookmark.Href);
        if (url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost")))
            bookmark.File = url.toLocalFile();
        bookmarks.push_back(bookmark);
    }
    return bookmarks;
}

// Gone means the name leads nowhere; a file that cannot be looked at is not reported.
bool fileGone(const QString& file) {
    struct stat st {};
    if (::lstat(QFile::encodeName(file).constData(), &st) == 0) return false;
    return errno == ENOENT || errno == ENOTDIR;
}

// Every part answers false when the check must end.
class TRecentRun {
public:
    TRecentRun(TScanSession& s, TCategoryCheckFrame& frame, TOsEnum system) : s_(s), frame_(frame) {
        muiCache_ = system == osWin2k || system == osWinXP || system == osWin2003 ? kMuiCacheOld : kMuiCache;
        bookmarksFile_ = RecentlyUsedBookmarksFile();
        if (!s_.IsRegScanIgnored(bookmarksFile_, QString())) bookmarks_ = readBookmarks(bookmarksFile_);
    }

    bool RunList(bool counting, uint32_t view) {
        const QString complete = kHKCU + kRunMRU;
        if (s_.IsRegScanIgnored(complete, QString())) return true;
        TRegistry reg(KEY_ALL_ACCESS | view);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKey(kRunMRU, false)) return true;
        const QStringList names = reg.GetValueNames();
        if (counting) {
            total_ += names.size();
            return true;
        }
        for (const QString& name : names) {
            s_.UpdateScanProgress(++done_, total_);
            if (name == QLatin1String("MRUList") || ignored(complete, name)) continue;
            QString data;
            try {
                data = reg.ReadString(name);
            } catch (const std::exception&) {
                continue;
            }
            // The list stores a command with "\1" after it.
            if (data.size() >= 2) data.chop(2);
            const QString resolved = ResolveCommandPath(data);
            if (!data.isEmpty() && !hasExtension(data)) data = ExpandLowerPath(data) + QStringLiteral(".exe");
            ShowProgressLine(s_, frame_.Header, complete);
            if (!name.startsWith(QLatin1String("url"), Qt::CaseInsensitive) && !data.isEmpty() &&
                !FileReferenceExists(data, 2) && !FileReferenceExists(resolved, 2))
                report(complete, kRunMRU, name, data, "strInvalidpath", view == KEY_WOW64_64KEY);
            if (!next()) return false;
        }
        return true;
    }

    bool ProgramNameCache(bool counting, uint32_t view) {
        const QString complete = kHKCU + muiCache_;
        if (s_.IsRegScanIgnored(complete, QString())) return true;
        TExRegistry reg(KEY_ALL_ACCESS | view);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKey(muiCache_, false)) return true;
        const QStringList names = reg.GetValueNames();
        if (counting) {
            total_ += names.size();
            return true;
        }
        for (const QString& name : names) {
            s_.UpdateScanProgress(++done_, total_);
            if (!isText(reg, name) || ignored(complete, name)) continue;
            const QString file = ResolveCommandPath(QString(name).remove(QLatin1Char('@')));
            ShowProgressLine(s_, frame_.Header, complete, file);
            if (!FileReferenceExists(file, 2))
                report(complete, muiCache_, name, file, "strMissingFile", view == KEY_WOW64_64KEY);
            if (!next()) return false;
        }
        return true;
    }

    bool OpenSaveLists(bool counting, uint32_t view) {
        const QString complete = kHKCU + kOpenSaveMRU;
        if (s_.IsRegScanIgnored(complete, QString())) return true;
        TExRegistry reg(KEY_READ | view);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKeyReadOnly(kOpenSaveMRU)) return true;
        const QStringList names = reg.GetValueNames();
        const QStringList subKeys = reg.GetKeyNames();
        if (counting) {
            total_ += names.size() + subKeys.size();
            return true;
        }
        const bool flag = view == KEY_WOW64_64KEY;
        for (const QString& name : names) {
            s_.UpdateScanProgress(++done_, total_);
            QString data;
            if (!listEntry(reg, complete, name, data)) continue;
            ShowProgressLine(s_, frame_.Header, complete, data);
            if (isNetworkPath(data)) continue;
            // A folder the dialog was left in is an entry of this list too.
            if (!FileReferenceExists(data, 2) && !FolderReferenceExists(ExpandLowerPath(data), 2))
                report(complete, kOpenSaveMRU, name, data, "strMissingFile", flag);
            if (!next()) return false;
        }
        for (const QString& subKey : subKeys) {
            s_.UpdateScanProgress(++done_, total_);
            const QString keyPath = kOpenSaveMRU + QLatin1Char('\\') + subKey;
            const QString subComplete = kHKCU + keyPath;
            ShowProgressLine(s_, frame_.Header, subComplete);
            TExRegistry sub(KEY_READ | view);
            sub.SetRootKey(HKEY_CURRENT_USER);
            if (sub.OpenKeyReadOnly(keyPath)) {
                for (const QString& name : sub.GetValueNames()) {
                    QString data;
                    if (!listEntry(sub, subComplete, name, data) || isNetworkPath(data)) continue;
                    ShowProgressLine(s_, frame_.Header, subComplete, data);
                    // A list of one file type holds files: a folder there is no entry of it.
                    if (!FileReferenceExists(data, 2) || PathProbe().DirectoryExists(ExpandLowerPath(data)))
                        report(subComplete, keyPath, name, data, "strMissingFile", flag);
                    if (!next()) return false;
                }
            }
            if (!next()) return false;
        }
        return true;
    }

    bool AppletLists(bool counting) {
        if (s_.IsRegScanIgnored(kHKCU + kApplets, QString())) return true;
        TExRegistry reg(KEY_READ);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKeyReadOnly(kApplets)) return true;
        const QStringList applets = reg.GetKeyNames();
        if (counting) {
            total_ += applets.size();
            return true;
        }
        for (const QString& applet : applets) {
            s_.UpdateScanProgress(++done_, total_);
            const QString keyPath = kApplets + QLatin1Char('\\') + applet + QStringLiteral("\\Recent File List");
            const QString complete = kHKCU + keyPath;
            if (s_.IsRegScanIgnored(complete, QString())) {
                ShowProgressLine(s_, frame_.Header, s_.Texts()["strIgnored"]);
                continue;
            }
            ShowProgressLine(s_, frame_.Header, complete);
            TExRegistry list(KEY_READ);
            list.SetRootKey(HKEY_CURRENT_USER);
            if (list.KeyExists(keyPath) && list.OpenKeyReadOnly(keyPath)) {
                for (const QString& name : list.GetValueNames()) {
                    QString data;
                    if (!listEntry(list, complete, name, data) || isNetworkPath(data)) continue;
                    ShowProgressLine(s_, frame_.Header, complete, data);
                    if (!FileReferenceExists(data, 2))
                        report(complete, keyPath, name, data, "strMissingFile", DefaultViewFlag());
                    if (!next()) return false;
                }
            }
            if (!next()) return false;
        }
        return true;
    }

    bool Bookmarks(bool counting) {
        if (counting) {
            total_ += int64_t(bookmarks_.size());
            return true;
        }
        for (const TBookmark& bookmark : bookmarks_) {
            s_.UpdateScanProgress(++done_, total_);
            if (bookmark.File.isEmpty() || ignored(bookmarksFile_, bookmark.Href)) continue;
            ShowProgressLine(s_, frame_.Header, bookmarksFile_, bookmark.File);
            if (fileGone(bookmark.File)) {
                s_.AddScanResult(frame_.Caption, 0, bookmarksFile_, QStringLiteral("bookmark"), bookmark.Href,
                                 bookmark.File, dtValue, s_.Texts()["strMissingFile"], s_.Texts()["strMedium"],
                                 frame_.Errors, catMostRecentlyUsed, false);
                ShowProgressLine(s_, frame_.Header, bookmarksFile_, bookmark.Href, bookmark.File, TotalErrorsText(s_));
            }
            if (!next()) return false;
        }
        return true;
    }

private:
    // The entry ignore test with its progress line.
    bool ignored(const QString& complete, const QString& name) {
        if (!s_.IsRegScanIgnored(complete, name)) return false;
        ShowProgressLine(s_, frame_.Header, s_.Texts()["strIgnored"]);
        return true;
    }

    static bool isText(TRegistry& reg, const QString& name) {
        try {
            return reg.GetDataType(name) == rdString;
        } catch (const std::exception&) {
            return false;
        }
    }

    // A text value of a file list other than its order, not ignored, read; false to pass it over.
    bool listEntry(TRegistry& reg, const QString& complete, const QString& name, QString& data) {
        if (!isText(reg, name) || name.compare(QLatin1String("MRUList"), Qt::CaseInsensitive) == 0) return false;
        if (ignored(complete, name)) return false;
        try {
            data = reg.ReadString(name);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }

    void report(const QString& complete, const QString& subPath, const QString& name, const QString& detail,
                const char* reason, bool flag) {
        s_.AddScanResult(frame_.Caption, HKEY_CURRENT_USER, complete, subPath, name, detail, dtValue,
                         s_.Texts()[reason], s_.Texts()["strMedium"], frame_.Errors, catMostRecentlyUsed, flag);
        ShowProgressLine(s_, frame_.Header, complete, name, detail, TotalErrorsText(s_));
    }

    // After an entry that got through its list's filters.
    bool next() {
        if (s_.Terminated()) return false;
        s_.PumpEvents();
        return true;
    }

    TScanSession& s_;
    TCategoryCheckFrame& frame_;
    QString muiCache_;
    QString bookmarksFile_;
    std::vector<TBookmark> bookmarks_;
    int64_t total_ = 0;
    int64_t done_ = 0;
};

}  // namespace

QString RecentlyUsedBookmarksFile() {
    const std::string data = vx::platform::locationPath(vx::platform::FolderLocation::DataHome);
    return data.empty() ? QString() : QFile::decodeName(data.c_str()) + QStringLiteral("/recently-used.xbel");
}

void CheckMostRecentlyUsed(TScanSession& Session) { CheckMostRecentlyUsed(Session, OSInfo().Enum); }

void CheckMostRecentlyUsed(TScanSession& Session, TOsEnum System) {
    // The summary row is written on every way out, also when the scan was cancelled before.
    TCategoryCheckFrame frame(Session, catMostRecentlyUsed, 1);
    Session.Display().SetProgressPositions(0, -1);
    if (Session.Terminated()) return;
    std::vector<uint32_t> views{KEY_WOW64_32KEY};
    if (IsWin64()) views.push_back(KEY_WOW64_64KEY);
    TRecentRun run(Session, frame, System);
    for (const bool counting : {true, false}) {
        for (size_t v = 0; v < views.size(); ++v) {
            if (!run.RunList(counting, views[v])) return;
            if (Session.Terminated() || !run.ProgramNameCache(counting, views[v])) return;
            if (Session.Terminated() || !run.OpenSaveLists(counting, views[v])) return;
            if (v == 0 && (Session.Terminated() || !run.AppletLists(counting))) return;
        }
        if (Session.Terminated() || !run.Bookmarks(counting)) return;
    }
}

}  // namespace vx::regscan
