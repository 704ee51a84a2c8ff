#include "regscan/path_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "base/environment.h"
#include "base/paths.h"
#include "base/shortcut.h"
#include "platform/process.h"

namespace vx::regscan {

namespace {

TPathProbe*& currentProbe() {
    static TPathProbe* probe = nullptr;
    return probe;
}

QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

bool isNetworkPath(const QString& text) {
    return text.startsWith(QLatin1String("\\\\")) || text.startsWith(QLatin1String("//"));
}

int statKind(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) return 0;
    if (S_ISDIR(st.st_mode)) return 2;
    return S_ISREG(st.st_mode) ? 1 : 0;
}

// The entry of Folder whose name equals Name ignoring case; empty when there is none. A scan
// asks the same folders again and again, so each folder's names are kept while the folder is
// unchanged. The home folder or /tmp change all through a scan; reading them again for every
// name asked there would cost a whole folder per look-up, so a kept name that is still there
// answers without a new reading, and only a name the kept list lacks needs one.
QString findEntryIgnoringCase(const QString& Folder, const QString& Name) {
    struct Listing {
        timespec changed{};
        QHash<QString, QString> byFoldedName;
    };
    static QMutex mutex;
    static QHash<QString, Listing> listings;
    const QByteArray folder = QFile::encodeName(Folder.isEmpty() ? QStringLiteral(".") : Folder);
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    const QString folded = Name.toCaseFolded();
    const QMutexLocker lock(&mutex);
    Listing& listing = listings[Folder];
    const bool unchanged = listing.changed.tv_sec == st.st_mtim.tv_sec && listing.changed.tv_nsec == st.st_mtim.tv_nsec;
    if (!unchanged && !listing.byFoldedName.isEmpty()) {
        const QString kept = listing.byFoldedName.value(folded);
        struct stat entry {};
        if (!kept.isEmpty() && ::fstatat(AT_FDCWD, folder + '/' + QFile::encodeName(kept), &entry, AT_SYMLINK_NOFOLLOW) == 0)
            return kept;
    }
    if (!unchanged || listing.byFoldedName.isEmpty()) {
        listing.byFoldedName.clear();
        listing.changed = st.st_mtim;
        if (DIR* dir = ::opendir(folder.constData())) {
            while (dirent* entry = ::readdir(dir)) {
                const QString name = QFile::decodeName(entry->d_name);
                listing.byFoldedName.insert(name.toCaseFolded(), name);
            }
            ::closedir(dir);
        }
    }
    return listing.byFoldedName.value(folded);
}

}  // namespace

TPathProbe::TPathProbe() {
    windowsDir_ = withSlash(vx::base::GetWindowsDir());
    systemDir_ = withSlash(vx::base::GetSystemDir());
}

QString TPathProbe::ToNative(const QString& Text) const {
    if (isNetworkPath(Text)) return Text;
    // Read at every call: a test gives C: its folder for its own run only.
    QString driveC;
    if (const char* c = std::getenv("VELLUMTREX_DRIVE_C"); c && *c == '/')
        driveC = withSlash(QFile::decodeName(c));
    if (!driveC.isEmpty() && Text.size() >= 2 && Text[1] == QLatin1Char(':') &&
        Text[0].toUpper() == QLatin1Char('C')) {
        QString rest = Text.mid(2);
        while (rest.startsWith(QLatin1Char('\\')) || rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return driveC + rest;
    }
    return vx::base::WindowsPathToNative(Text);
}

QString TPathProbe::Resolve(const QString& Native) const {
    if (Native.isEmpty() || isNetworkPath(Native)) return {};
    if (statKind(QFile::encodeName(Native)) != 0) return Native;
    const bool absolute = Native.startsWith(QLatin1Char('/'));
    const QStringList parts = Native.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = absolute ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        QString next = path + part;
        if (part != QLatin1String(".") && part != QLatin1String("..") &&
            statKind(QFile::encodeName(next)) == 0) {
            const QString entry = findEntryIgnoringCase(path, part);
            if (entry.isEmpty()) return {};
            next = path + entry;
        }
        path = next + QLatin1Char('/');
    }
    path.chop(1);
    return statKind(QFile::encodeName(path)) != 0 ? path : QString();
}

int TPathProbe::Kind(const QString& Native) {
    const QString resolved = Resolve(Native);
    return resolved.isEmpty() ? 0 : statKind(QFile::encodeName(resolved));
}

bool TPathProbe::FileExists(const QString& Text) {
    ++FileCalls;
    return !Text.isEmpty() && Kind(ToNative(Text)) == 1;
}

bool TPathProbe::DirectoryExists(const QString& Text) {
    ++DirectoryCalls;
    return !Text.isEmpty() && Kind(ToNative(Text)) == 2;
}

bool TPathProbe::PathExists(const QString& Text) {
    ++PathCalls;
    return !Text.isEmpty() && Kind(ToNative(Text)) != 0;
}

QStringList TPathProbe::DefaultSearchFolders() const {
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    else
        folders << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    folders << QDir::currentPath() << systemDir_ << windowsDir_;
    // The user's own PATH, also in an elevated run: the references are the user's.
    const QByteArray path = QByteArray::fromStdString(vx::platform::invokerSessionValue("PATH"));
    for (const QByteArray& folder : path.split(':'))
        if (!folder.isEmpty()) folders << QFile::decodeName(folder);
    return folders;
}

QString TPathProbe::SearchPath(const QString& Name, const QString& SearchPath, const QString& DefaultExt) {
    ++SearchCalls;
    if (Name.isEmpty() || isNetworkPath(Name)) return {};
    const QString native = ToNative(Name);
    QStringList names;
    const QString fileName = native.section(QLatin1Char('/'), -1);
    if (!DefaultExt.isEmpty() && !fileName.contains(QLatin1Char('.'))) names << native + DefaultExt;
    names << native;
    QStringList folders;
    if (native.startsWith(QLatin1Char('/')))
        folders << QString();
    else if (!SearchPath.isEmpty())
        folders = SearchPath.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    else
        folders = DefaultSearchFolders();
    for (const QString& folder : std::as_const(folders))
        for (const QString& name : std::as_const(names)) {
            const QString candidate = folder.isEmpty() ? name : withSlash(ToNative(folder)) + name;
            if (Kind(candidate) == 1) {
                const QString resolved = Resolve(candidate);
                return resolved.isEmpty() ? candidate : resolved;
            }
        }
    return {};
}

QString TPathProbe::ExpandEnv(const QString& Text) { return vx::base::ExpandEnvStr(Text); }

TPathProbe& PathProbe() {
    if (TPathProbe* probe = currentProbe()) return *probe;
    static TPathProbe real;
    return real;
}

TScopedPathProbe::TScopedPathProbe(TPathProbe& Probe) : previous_(currentProbe()) {
    currentProbe() = &Probe;
}

TScopedPathProbe::~TScopedPathProbe() { currentProbe() = previous_; }

}  // namespace vx::regscan
