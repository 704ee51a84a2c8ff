#include "app/swap_clearing.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/registry.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/files.h"

namespace vx::app {

namespace {

namespace walk = vx::platform;

const QString kValue = QStringLiteral("ClearPageFileAtShutdown");

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// A program that runs as root must not be changeable by anyone else: the file and every folder
// above it belong to root and are writable by root alone (a sticky folder aside).
bool ownedByRootAlone(const QString& path) {
    QString at = QFileInfo(path).absoluteFilePath();
    while (true) {
        struct stat st {};
        if (::lstat(QFile::encodeName(at).constData(), &st) != 0) return false;
        if (S_ISLNK(st.st_mode)) {
            // A link in the way is followed by the unit: its target must pass too.
            const QString target = QFileInfo(at).canonicalFilePath();
            if (target.isEmpty() || !ownedByRootAlone(target)) return false;
        } else if (st.st_uid != 0 || ((st.st_mode & 022) && !(st.st_mode & S_ISVTX))) {
            return false;
        }
        if (at == QLatin1String("/")) return true;
        at = QFileInfo(at).path();
    }
}

QString toolPath(const QString& name) {
    const QString found = QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
               QStringLiteral("/bin")});
    return found.isEmpty() ? name : found;
}

bool run(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(toolPath(program), arguments);
    if (!process.waitForStarted(10000)) return false;
    process.waitForFinished(-1);
    if (output) *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

bool ReadClearPageFileAtShutdown() {
    try {
        vx::base::TRegistry registry(vx::base::KEY_READ);
        registry.SetRootKey(vx::base::HKEY_LOCAL_MACHINE);
        if (!registry.OpenKeyReadOnly(MemoryManagementKey) || !registry.ValueExists(kValue))
            return false;
        return registry.ReadInteger(kValue) != 0;
    } catch (const std::exception&) {
        return false;
    }
}

QString SystemUnitFolder() {
    const QByteArray overridden = qgetenv("VELLUMTREX_SYSTEMD_DIR");
    return overridden.isEmpty() ? QStringLiteral("/etc/systemd/system")
                                : QFile::decodeName(overridden);
}

QString ClearSwapUnitText(const QString& ProgramFile) {
    // Stopped at shutdown after everything that may still page: ordered after the swap units,
    // the stop runs before they are turned off.
    QString quoted = ProgramFile;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%")).replace(QLatin1Char('$'), QStringLiteral("$$"));
    return QStringLiteral(
               "[Unit]\nDescription=Vellumtrex Rirozere: overwrite swap at shutdown\n"
               "DefaultDependencies=no\nAfter=swap.target local-fs.target\n"
               "Conflicts=shutdown.target\nBefore=shutdown.target\n\n"
               "[Service]\nType=oneshot\nRemainAfterExit=yes\nExecStart=/bin/true\n"
               "ExecStop=\"%1\" %2\nTimeoutStopSec=30min\n\n"
               "[Install]\nWantedBy=multi-user.target\n")
        .arg(quoted, ClearSwapSwitch);
}

bool SetClearPageFileAtShutdown(bool On, const QString& ProgramFile, QString* Error) {
    const QString unit = SystemUnitFolder() + QLatin1Char('/') + ClearSwapUnitName;
    if (On) {
        if (!ownedByRootAlone(ProgramFile)) {
            setError(Error, QStringLiteral("%1 gehört nicht allein root").arg(ProgramFile));
            return false;
        }
        const QByteArray text = ClearSwapUnitText(ProgramFile).toUtf8();
        vx::platform::SaveOptions options;
        options.newFileMode = 0644;
        if (const int e = vx::platform::saveFile(QFile::encodeName(unit).toStdString(),
                                                 text.constData(), size_t(text.size()), options)) {
            setError(Error, QString::fromStdString(vx::platform::errorText(e)));
            return false;
        }
    } else {
        walk::HeldEntry entry;
        struct stat st {};
        if (walk::holdEntry(QFile::encodeName(unit).toStdString(), entry) &&
            ::fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            walk::removeEntryIf(entry.folder.get(), entry.name, st.st_dev, st.st_ino) != 0) {
            setError(Error, QString::fromStdString(vx::platform::errorText(errno)));
            return false;
        }
    }
    try {
        vx::base::TRegistry registry;
        registry.SetRootKey(vx::base::HKEY_LOCAL_MACHINE);
        if (!registry.OpenKey(MemoryManagementKey, true)) {
            setError(Error, QStringLiteral("Memory Management"));
            return false;
        }
        registry.WriteInteger(kValue, On ? 1 : 0);
    } catch (const std::exception& e) {
        setError(Error, QString::fromLocal8Bit(e.what()));
        return false;
    }
    // The running system learns of it now; a test's folder is no system one.
    if (qEnvironmentVariableIsEmpty("VELLUMTREX_SYSTEMD_DIR")) {
        run(QStringLiteral("systemctl"), {QStringLiteral("daemon-reload")});
        run(QStringLiteral("systemctl"),
            {On ? QStringLiteral("enable") : QStringLiteral("disable"), QStringLiteral("--now"),
             ClearSwapUnitName});
    }
    return true;
}

bool ReadSwapIdentity(const QString& Path, TSwapIdentity& Identity) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(65536);
    for (int page : {4096, 8192, 16384, 65536}) {
        if (head.size() < page) break;
        if (head.mid(page - 10, 10) != "SWAPSPACE2") continue;
        Identity.PageSize = page;
        // After 1024 boot bytes: version, last page, bad pages (3 x 4 bytes), UUID, label.
        const QByteArray uuid = head.mid(1036, 16);
        Identity.Uuid = uuid.count('\0') == 16
                            ? QString()
                            : QUuid::fromRfc4122(uuid).toString(QUuid::WithoutBraces);
        const QByteArray label = head.mid(1052, 16);
        Identity.Label = QString::fromUtf8(label.left(label.indexOf('\0') < 0 ? 16 : label.indexOf('\0')));
        return true;
    }
    return false;
}

bool WipeSwapArea(const QString& Path, QString* Error) {
    TSwapIdentity identity;
    if (!ReadSwapIdentity(Path, identity)) {
        setError(Error, QStringLiteral("%1 ist kein Auslagerungsbereich").arg(Path));
        return false;
    }
    {
        walk::UniqueFd fd(walk::openNoFollow(QFile::encodeName(Path).toStdString(), O_WRONLY));
        if (fd.get() < 0) {
            setError(Error, QString::fromStdString(vx::platform::errorText(errno)));
            return false;
        }
        struct stat st {};
        ::fstat(fd.get(), &st);
        off_t size = S_ISBLK(st.st_mode) ? ::lseek(fd.get(), 0, SEEK_END) : st.st_size;
        if (size < 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) {
            setError(Error, QString::fromStdString(vx::platform::errorText(errno)));
            return false;
        }
        static const char zeros[1 << 16] = {};
        for (off_t done = 0; done < size;) {
            const size_t chunk = size_t(std::min<off_t>(sizeof zeros, size - done));
            const ssize_t wrote = ::write(fd.get(), zeros, chunk);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                setError(Error, QString::fromStdString(vx::platform::errorText(errno)));
                return false;
            }
            done += wrote;
        }
        if (::fsync(fd.get()) != 0) {
            setError(Error, QString::fromStdString(vx::platform::errorText(errno)));
            return false;
        }
    }
    QStringList arguments;
    if (!identity.Uuid.isEmpty()) arguments << QStringLiteral("-U") << identity.Uuid;
    if (!identity.Label.isEmpty()) arguments << QStringLiteral("-L") << identity.Label;
    arguments << QStringLiteral("--") << Path;
    QString output;
    if (!run(QStringLiteral("mkswap"), arguments, &output)) {
        setError(Error, output.trimmed());
        return false;
    }
    return true;
}

int ClearSwapAtShutdown() {
    QFile swaps(QStringLiteral("/proc/swaps"));
    if (!swaps.open(QIODevice::ReadOnly)) return 1;
    const QList<QByteArray> lines = swaps.readAll().split('\n');
    int failures = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 2 || fields[0].isEmpty()) continue;
        // /proc/swaps writes blanks in names as \040.
        const QString path = QFile::decodeName(QByteArray(fields[0]).replace("\\040", " "));
        if (!run(QStringLiteral("swapoff"), {QStringLiteral("--"), path}) || !WipeSwapArea(path))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace vx::app
