#include "cleaning/line_entries.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/text_utils.h"
#include "cleaning/magic_cleaner.h"
#include "cleaning/path_text.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/files.h"
#include "platform/user_rights.h"

namespace vx::cleaning {

namespace {

namespace pf = vx::platform;

QStringList fieldsOf(const QString& Line) {
    auto list = vx::base::SplitToStringList(Line, QStringLiteral("|"), true);
    QStringList fields = vx::base::StringsToArray(*list);
    if (!fields.isEmpty()) fields.removeFirst();
    return fields;
}

QString errnoText(int error) { return QString::fromStdString(vx::platform::errorText(error)); }

bool readAll(int fd, off_t size, QByteArray& Out) {
    Out.resize(qsizetype(size));
    off_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, Out.data() + done, size_t(size - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;  // shorter now than it was
        done += n;
    }
    Out.truncate(qsizetype(done));
    return true;
}

// The file's old bytes, where they lie, once with random data: the file is no longer reachable by
// its name, only through this descriptor.
int overwrite(int fd, off_t size) {
    std::vector<char> block(64 * 1024);
    for (off_t at = 0; at < size;) {
        const size_t want = size_t(std::min<off_t>(off_t(block.size()), size - at));
        if (::getrandom(block.data(), want, 0) != ssize_t(want)) return errno ? errno : EIO;
        const ssize_t n = ::pwrite(fd, block.data(), want, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        at += n;
    }
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

// The text without the lines to go; how many went in Removed.
QByteArray keptLines(const QByteArray& Text, const QRegularExpression& Pattern, const QString& Section,
                     int& Removed) {
    QByteArray kept;
    kept.reserve(Text.size());
    Removed = 0;
    bool inSection = Section.isEmpty();
    for (qsizetype start = 0; start < Text.size();) {
        qsizetype end = Text.indexOf('\n', start);
        end = end < 0 ? Text.size() : end + 1;
        const QByteArray raw = Text.mid(start, end - start);
        start = end;
        QByteArray body = raw;
        while (body.endsWith('\n') || body.endsWith('\r')) body.chop(1);
        const QString line = QString::fromUtf8(body);
        if (!Section.isEmpty() && line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            const QString name = close > 0 ? line.mid(1, close - 1).trimmed() : QString();
            inSection = name.compare(Section, Qt::CaseInsensitive) == 0;
            kept += raw;
            continue;
        }
        if (inSection && Pattern.match(line).hasMatch()) {
            ++Removed;
            continue;
        }
        kept += raw;
    }
    return kept;
}

}  // namespace

bool IsDelLinesLine(const QString& Line) {
    const QStringList f = fieldsOf(Line);
    return !f.isEmpty() && f[0].compare(QLatin1String("dellines"), Qt::CaseInsensitive) == 0;
}

bool DelLinesAction(TMagicCleaner& Engine, const QString& Line) {
    Engine.TraceMessage(QStringLiteral("Aktion INI: type DELLINES"));
    const QStringList f = fieldsOf(Line);
    if (f.size() < 3) {
        Engine.ReportError(QStringLiteral("Aktion INI: DELLINES: Fehler > zu wenige Parameter (%1)").arg(f.size()));
        return false;
    }
    const QString file = NativePathText(f[1]);
    if (!file.startsWith(QLatin1Char('/'))) {
        Engine.ReportError(QStringLiteral("Aktion INI: Fehler - kein absoluter Pfad ") + file);
        return false;
    }
    const QRegularExpression pattern(f[2]);
    if (!pattern.isValid()) {
        Engine.ReportError(QStringLiteral("Aktion INI: DELLINES Muster ungültig: %1 (%2)").arg(f[2], pattern.errorString()));
        return false;
    }
    const QString section = f.value(3);
    const std::string native = QFile::encodeName(file).toStdString();
    // Root working for a user edits only what that user could.
    const pf::UserFileRights rights;
    if (rights.failed()) {
        Engine.ReportError(QStringLiteral("Aktion INI: DELLINES %1: die Rechte des Benutzers fehlen").arg(file));
        return false;
    }

    // Read and written through one descriptor of the old file, reached with no link followed.
    bool writable = true;
    int opened = pf::openNoFollow(native, O_RDWR | O_NOCTTY);
    if (opened < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        writable = false;
        opened = pf::openNoFollow(native, O_RDONLY | O_NOCTTY);
    }
    const int openError = errno;
    pf::UniqueFd fd(opened);
    if (!fd.ok()) {
        if (openError == ENOENT) {
            Engine.TraceMessage(QStringLiteral("Aktion INI: DELLINES %1 gibt es nicht").arg(file));
            return true;
        }
        Engine.ReportError(QStringLiteral("Aktion INI: DELLINES %1 nicht lesbar: %2").arg(file, errnoText(openError)));
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Engine.ReportError(QStringLiteral("Aktion INI: DELLINES %1 ist keine Datei").arg(file));
        return false;
    }
    if (st.st_size > MaxDelLinesFileBytes) {
        Engine.ReportError(QStringLiteral("Aktion INI: DELLINES %1 ist zu groß für eine Einstellungsdatei").arg(file));
        return false;
    }
    QByteArray text;
    if (!readAll(fd.get(), st.st_size, text)) {
        Engine.ReportError(QStringLiteral("Aktion INI: DELLINES %1 nicht lesbar: %2").arg(file, errnoText(errno)));
        return false;
    }
    int removed = 0;
    const QByteArray kept = keptLines(text, pattern, section, removed);
    if (removed == 0) {
        Engine.TraceMessage(QStringLiteral("Aktion INI: DELLINES nichts zu löschen in %1").arg(file));
        return true;
    }
    Engine.LogMessage(QStringLiteral("Lösche %1 Zeilen aus %2").arg(removed).arg(file));
    if (Engine.Report()) return true;
    // Another name of the file would keep showing the old text: such a file is not edited at all.
    if (st.st_nlink > 1) {
        Engine.ReportError(QStringLiteral("Aktion INI: DELLINES %1 hat weitere Namen und bleibt unverändert").arg(file));
        return false;
    }
    return Engine.Writes().Perform(TWriteKind::Ini, file, [&] {
        if (const int error = pf::saveFile(native, kept.constData(), size_t(kept.size())); error != 0) {
            Engine.ReportError(QStringLiteral("Aktion INI: DELLINES %1 nicht geschrieben: %2").arg(file, errnoText(error)));
            return false;
        }
        const int error = writable ? overwrite(fd.get(), st.st_size) : EACCES;
        if (error != 0) {
            Engine.ReportError(
                QStringLiteral("Aktion INI: DELLINES der alte Inhalt von %1 wurde nicht überschrieben: %2")
                    .arg(file, errnoText(error)));
            return false;
        }
        return true;
    });
}

}  // namespace vx::cleaning
