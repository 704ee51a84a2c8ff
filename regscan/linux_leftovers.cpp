// What removed software leaves behind: links to files that are gone, packages removed with their
// settings left, and the data folders of sandboxed apps that are no longer installed.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <set>

#include "regscan/linux_entries.h"
#include "regscan/linux_places.h"

namespace vx::regscan {

namespace {

// Every link of the folders, each one dead when its target is gone and dpkg did not leave it out.
std::vector<TLinuxEntry> linkEntries(const QStringList& Folders, int Depth, const TDpkgExcludes& Excludes,
                                     const std::function<bool(const QString&)>& Filter, const TPump& Pump) {
    std::vector<TLinuxEntry> out;
    for (const QString& folder : Folders) {
        if (folder.isEmpty()) continue;
        for (const QString& link : LinksBelow(folder, Depth, Filter, Pump)) {
            TLinuxEntry entry;
            entry.File = link;
            const QString missing = MissingLinkTarget(link);
            entry.Dead = !missing.isEmpty() && !Excludes.Excluded(MachinePathOf(missing));
            entry.Target = missing.isEmpty() ? QFileInfo(link).symLinkTarget() : missing;
            out.push_back(entry);
        }
    }
    return out;
}

bool isFolder(const QString& Path) {
    struct stat st {};
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The flatpak installations: the user's, the machine's and those the machine's configuration adds.
QStringList flatpakInstallations() {
    QStringList out;
    const QString user = QFile::decodeName(qgetenv("FLATPAK_USER_DIR"));
    if (!user.isEmpty()) out << user;
    else if (!UserDataHome().isEmpty()) out << UserDataHome() + QStringLiteral("/flatpak");
    const QString system = QFile::decodeName(qgetenv("FLATPAK_SYSTEM_DIR"));
    out << (system.isEmpty() ? SystemPath(QStringLiteral("/var/lib/flatpak")) : system);
    const QString config = SystemPath(QStringLiteral("/etc/flatpak/installations.d"));
    for (const QString& name : QDir(config).entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name)) {
        QFile file(config + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly) || file.size() > 65536) continue;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.startsWith("Path=")) out << QFile::decodeName(line.mid(5).trimmed());
        }
    }
    return out;
}

}  // namespace

std::vector<TLinuxEntry> ProgramLinkEntries(bool System, const TDpkgExcludes& Excludes, const TPump& Pump) {
    QStringList folders;
    if (!UserHome().isEmpty()) folders << UserHome() + QStringLiteral("/.local/bin");
    if (System)
        folders << SystemPath(QStringLiteral("/usr/local/bin")) << SystemPath(QStringLiteral("/usr/local/sbin"))
                << SystemPath(QStringLiteral("/etc/alternatives"));
    return linkEntries(folders, 0, Excludes, {}, Pump);
}

std::vector<TLinuxEntry> LibraryLinkEntries(bool System, const TDpkgExcludes& Excludes, const TPump& Pump) {
    QStringList folders;
    if (!UserHome().isEmpty()) folders << UserHome() + QStringLiteral("/.local/lib");
    if (System) folders << SystemPath(QStringLiteral("/usr/local/lib"));
    const auto library = [](const QString& name) {
        return name.endsWith(QLatin1String(".so")) || name.contains(QLatin1String(".so."));
    };
    return linkEntries(folders, 3, Excludes, library, Pump);
}

std::vector<TLinuxEntry> HelpLinkEntries(bool System, const TDpkgExcludes& Excludes, const TPump& Pump) {
    QStringList folders;
    if (!UserDataHome().isEmpty()) folders << UserDataHome() + QStringLiteral("/man") << UserDataHome() + QStringLiteral("/info");
    if (System)
        for (const char* folder : {"/usr/share/man", "/usr/local/share/man", "/usr/share/info", "/usr/local/share/info"})
            folders << SystemPath(QLatin1String(folder));
    return linkEntries(folders, 4, Excludes, {}, Pump);
}

std::vector<TLinuxEntry> DpkgLeftoverEntries(bool System) {
    std::vector<TLinuxEntry> out;
    if (!System) return out;
    QString status = QFile::decodeName(qgetenv("VELLUMTREX_DPKG_STATUS"));
    if (status.isEmpty()) status = SystemPath(QStringLiteral("/var/lib/dpkg/status"));
    QFile file(status);
    if (!file.open(QIODevice::ReadOnly)) return out;
    // One paragraph per package; the entry names the line of its "Package:" field.
    struct Paragraph {
        QString Package, Architecture, Status;
        int Line = 0;
    } p;
    const auto flush = [&] {
        const QStringList words = p.Status.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!p.Package.isEmpty() && words.size() == 3 && words[2] == QLatin1String("config-files")) {
            const QString name = p.Architecture.isEmpty() || p.Architecture == QLatin1String("all")
                                     ? p.Package
                                     : p.Package + QLatin1Char(':') + p.Architecture;
            out.push_back({status, p.Line, name, name, QLatin1String(kSectionDpkg), true});
        }
        p = Paragraph{};
    };
    int number = 0;
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine();
        ++number;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty()) {
            flush();
            continue;
        }
        if (line.startsWith(QLatin1String("Package:"))) {
            p.Package = line.mid(8).trimmed();
            p.Line = number;
        } else if (line.startsWith(QLatin1String("Architecture:"))) {
            p.Architecture = line.mid(13).trimmed();
        } else if (line.startsWith(QLatin1String("Status:"))) {
            p.Status = line.mid(7).trimmed();
        }
    }
    flush();
    return out;
}

QStringList PackageConffiles(const QString& StatusFile, const QString& Package) {
    const QString name = Package.section(QLatin1Char(':'), 0, 0);
    const QString architecture = Package.section(QLatin1Char(':'), 1);
    QStringList out, files;
    QFile file(StatusFile);
    if (!file.open(QIODevice::ReadOnly)) return out;
    QString package, arch;
    bool inConffiles = false;
    const auto flush = [&] {
        if (package == name && (architecture.isEmpty() || arch == architecture)) out << files;
        package.clear();
        arch.clear();
        files.clear();
        inConffiles = false;
    };
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty()) {
            flush();
            continue;
        }
        if (line.startsWith(QLatin1Char(' '))) {
            if (inConffiles) {
                const QString path = line.trimmed().section(QLatin1Char(' '), 0, 0);
                if (path.startsWith(QLatin1Char('/'))) files << SystemPath(path);
            }
            continue;
        }
        inConffiles = line.startsWith(QLatin1String("Conffiles:"));
        if (line.startsWith(QLatin1String("Package:"))) package = line.mid(8).trimmed();
        else if (line.startsWith(QLatin1String("Architecture:"))) arch = line.mid(13).trimmed();
    }
    flush();
    return out;
}

std::vector<TLinuxEntry> FlatpakDataEntries() {
    std::vector<TLinuxEntry> out;
    if (UserHome().isEmpty()) return out;
    const QString data = UserHome() + QStringLiteral("/.var/app");
    const QStringList ids = QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    if (ids.isEmpty()) return out;
    const QStringList installations = flatpakInstallations();
    for (const QString& id : ids) {
        const QString folder = data + QLatin1Char('/') + id;
        if (QFileInfo(folder).isSymLink()) continue;
        bool installed = false;
        for (const QString& installation : installations)
            installed = installed || isFolder(installation + QStringLiteral("/app/") + id);
        out.push_back({folder, 0, id, {}, {}, !installed});
    }
    return out;
}

}  // namespace vx::regscan
