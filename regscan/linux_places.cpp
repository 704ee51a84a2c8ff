#include "regscan/linux_places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/check_privileges.h"
#include "base/folder_entries.h"
#include "platform/shell_folders.h"

namespace vx::regscan {

namespace {

QString systemRoot() {
    QString root = QFile::decodeName(qgetenv("VELLUMTREX_SYSTEM_ROOT"));
    while (root.endsWith(QLatin1Char('/'))) root.chop(1);
    return root;
}

QString location(vx::platform::FolderLocation Location) {
    return QFile::decodeName(vx::platform::locationPath(Location).c_str());
}

// "path-exclude=/usr/share/man/*" or "path-exclude /usr/share/man/*".
void readFilters(const QString& File, std::vector<std::pair<bool, std::string>>& Filters) {
    QFile file(File);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024) return;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        for (const auto& [word, include] : {std::pair{QByteArrayLiteral("path-exclude"), false},
                                            std::pair{QByteArrayLiteral("path-include"), true}}) {
            if (!line.startsWith(word)) continue;
            QByteArray pattern = line.mid(word.size()).trimmed();
            if (pattern.startsWith('=')) pattern = pattern.mid(1).trimmed();
            if (!pattern.isEmpty()) Filters.emplace_back(include, pattern.toStdString());
        }
    }
}

void collectLinks(int Fd, const vx::base::FolderVolume& Volume, const QString& Folder, int Depth,
                  const std::function<bool(const QString&)>& Filter, const std::function<void()>& Pump,
                  QStringList& Out, int& Seen) {
    std::vector<vx::base::FolderEntry> entries;
    if (!vx::base::ReadFolderEntries(Fd, Volume, entries)) return;
    for (const vx::base::FolderEntry& entry : entries) {
        // Folders hold thousands of pages: the window is kept alive every few hundred entries.
        if (Pump && ++Seen % 256 == 0) Pump();
        const QString path = Folder + QLatin1Char('/') + entry.name;
        if (entry.symlink) {
            if (!Filter || Filter(entry.name)) Out << path;
            continue;
        }
        if (entry.kind != vx::base::FolderEntryKind::Folder || entry.otherVolume || Depth <= 0) continue;
        vx::base::FolderFd child = vx::base::OpenChildFolder(Fd, entry.name, Volume);
        if (child.ok()) collectLinks(child.get(), Volume, path, Depth - 1, Filter, Pump, Out, Seen);
    }
}

}  // namespace

QString SystemPath(const QString& Path) { return systemRoot() + Path; }

QString MachinePathOf(const QString& Found) {
    const QString root = systemRoot();
    return !root.isEmpty() && Found.startsWith(root + QLatin1Char('/')) ? Found.mid(root.size()) : Found;
}

bool SystemScope() { return vx::base::IsUserAdmin(); }

QString UserHome() { return location(vx::platform::FolderLocation::Home); }
QString UserDataHome() { return location(vx::platform::FolderLocation::DataHome); }

QString UserConfigHome() {
    // The platform names the autostart folder below $XDG_CONFIG_HOME for the user it works for.
    const QString autostart = location(vx::platform::FolderLocation::Autostart);
    return autostart.isEmpty() ? QString() : QFileInfo(autostart).path();
}

TPackageFiles::TPackageFiles(QString InfoFolder) : folder_(std::move(InfoFolder)) {}

bool TPackageFiles::Contains(const QString& Path) {
    if (!read_) {
        read_ = true;
        const QStringList lists = QDir(folder_).entryList({QStringLiteral("*.list")}, QDir::Files);
        for (const QString& name : lists) {
            QFile file(folder_ + QLatin1Char('/') + name);
            if (!file.open(QIODevice::ReadOnly)) continue;
            while (!file.atEnd()) {
                QByteArray line = file.readLine();
                while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
                if (!line.isEmpty()) files_.insert(line.toStdString());
            }
        }
    }
    const auto known = [&](const QString& found) {
        const QString p = MachinePathOf(found);
        if (p.isEmpty()) return false;
        if (files_.count(p.toStdString())) return true;
        // A merged /usr: the package may name the file by its old place.
        for (const char* moved : {"/usr/bin/", "/usr/sbin/", "/usr/lib/", "/usr/lib64/"})
            if (p.startsWith(QLatin1String(moved)) && files_.count(p.mid(4).toStdString())) return true;
        return false;
    };
    return known(Path) || known(QFileInfo(Path).canonicalFilePath());
}

QString MachinePackageInfoFolder() { return SystemPath(QStringLiteral("/var/lib/dpkg/info")); }

TDpkgExcludes::TDpkgExcludes() {
    const QString fragments = SystemPath(QStringLiteral("/etc/dpkg/dpkg.cfg.d"));
    for (const QString& name : QDir(fragments).entryList(QDir::Files, QDir::Name))
        readFilters(fragments + QLatin1Char('/') + name, filters_);
    readFilters(SystemPath(QStringLiteral("/etc/dpkg/dpkg.cfg")), filters_);
}

bool TDpkgExcludes::Excluded(const QString& MachinePath) const {
    const std::string path = QFile::encodeName(MachinePath).toStdString();
    bool excluded = false;
    for (const auto& [include, pattern] : filters_)
        if (::fnmatch(pattern.c_str(), path.c_str(), 0) == 0) excluded = !include;
    return excluded;
}

QString MissingLinkTarget(const QString& Link) {
    QByteArray path = QFile::encodeName(Link);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    if (::stat(path.constData(), &st) == 0) return {};
    if (errno != ENOENT && errno != ENOTDIR) return {};
    // Along the chain to the first name that is missing.
    for (int hops = 0; hops < 40; ++hops) {
        char buffer[4096];
        const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
        if (n <= 0 || n == ssize_t(sizeof buffer)) return {};
        QByteArray target(buffer, int(n));
        if (!target.startsWith('/')) {
            const int slash = path.lastIndexOf('/');
            target = (slash < 0 ? QByteArray(".") : path.left(slash)) + '/' + target;
        }
        path = QFile::encodeName(QDir::cleanPath(QFile::decodeName(target)));
        if (::lstat(path.constData(), &st) != 0) return QFile::decodeName(path);
        if (!S_ISLNK(st.st_mode)) return {};
    }
    return {};
}

QStringList LinksBelow(const QString& Folder, int Depth, const std::function<bool(const QString&)>& Filter,
                       const std::function<void()>& Pump) {
    QStringList links;
    vx::base::FolderVolume volume;
    vx::base::FolderFd fd = vx::base::OpenStartFolder(Folder, volume, true);
    int seen = 0;
    if (fd.ok()) collectLinks(fd.get(), volume, Folder, Depth, Filter, Pump, links, seen);
    return links;
}

}  // namespace vx::regscan
