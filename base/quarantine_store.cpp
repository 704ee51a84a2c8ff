#include "base/quarantine_store.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QThread>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstring>

#include "base/file_deletion.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/files.h"

namespace vx::base {

using vx::platform::UniqueFd;

namespace {

QString errorText(int error) { return QString::fromStdString(vx::platform::errorText(error)); }

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Copies everything of `from` into `to` and syncs it; false with errno set.
bool copyAndSync(int from, int to) {
    if (const int error = vx::platform::copyContents(from, to)) {
        errno = error;
        return false;
    }
    return vx::platform::syncAll(to) == 0;
}

// One copy into the session folder as `name`; a partial copy is taken away again.
bool copyIntoSession(const QString& source, int sessionFd, const std::string& name) {
    UniqueFd in(vx::platform::openNoFollow(native(source), O_RDONLY | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (!in.ok() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    UniqueFd out(::openat(sessionFd, name.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.ok()) return false;
    const int flags = ::fcntl(in.get(), F_GETFL);
    if (flags >= 0) ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK);
    bool ok = copyAndSync(in.get(), out.get());
    if (ok) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.get(), times);
    }
    out.reset();
    if (!ok) ::unlinkat(sessionFd, name.c_str(), 0);
    return ok;
}

}  // namespace

QString QuarantineSessionName(const QDateTime& Time) {
    return Time.toString(QStringLiteral("dd-MM-yyyy  HH_mm_ss"));
}

QByteArray EncodeQuarantineName(const QString& Path) {
    const QByteArray plain = Path.toUtf8().toBase64();
    QByteArray lines;
    lines.reserve(plain.size() + plain.size() / 76 * 2);
    for (qsizetype at = 0; at < plain.size(); at += 76) {
        const QByteArray line = plain.mid(at, 76);
        lines += line;
        if (line.size() == 76) lines += "\r\n";
    }
    return lines;
}

QString DecodeQuarantineName(const QString& Value) {
    QByteArray kept;
    kept.reserve(Value.size());
    for (const QChar c : Value) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
            u == '/' || u == '=')
            kept += char(u);
    }
    return QString::fromUtf8(QByteArray::fromBase64(kept));
}

QString WriteQuarantineSession(QStringList& Files, const QString& Root,
                               std::atomic<bool>& FbCancelDoQuarantine, const QuarantineHooks& Hooks) {
    FbCancelDoQuarantine = false;
    auto now = [&] { return Hooks.Now ? Hooks.Now() : QDateTime::currentDateTime(); };
    auto waitUntil = [&](const QDateTime& until) {
        if (Hooks.WaitUntil) return Hooks.WaitUntil(until);
        const qint64 ms = QDateTime::currentDateTime().msecsTo(until);
        if (ms > 0) QThread::msleep(quint64(ms));
    };

    QString root = Root;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
    UniqueFd rootFd(vx::platform::openNoFollow(native(root), O_PATH | O_DIRECTORY));
    if (!rootFd.ok())
        throw EQuarantineError(QStringLiteral("Das Quarantäneverzeichnis %1 ist nicht erreichbar: %2")
                                   .arg(Root, errorText(errno)));

    // The viewer reads the time back from the name, so a second session of the same second waits
    // for the next one instead of sharing (or overwriting) the first one's folder.
    QString name;
    int made = -1, error = 0;
    for (int attempt = 0; attempt < 3 && made != 0; ++attempt) {
        QDateTime time = now();
        time.setTime(QTime(time.time().hour(), time.time().minute(), time.time().second()));
        name = QuarantineSessionName(time);
        made = ::mkdirat(rootFd.get(), native(name).c_str(), 0700);
        error = made == 0 ? 0 : errno;
        if (made != 0 && error != EEXIST) break;
        if (made != 0) waitUntil(time.addSecs(1));
    }
    if (made != 0)
        throw EQuarantineError(QStringLiteral("Das Verzeichnis %1 kann nicht angelegt werden: %2")
                                   .arg(root + QLatin1Char('/') + name, errorText(error)));
    UniqueFd session(::openat(rootFd.get(), native(name).c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!session.ok() || vx::platform::changeModeOf(session.get(), 0700) != 0)
        throw EQuarantineError(QStringLiteral("Das Verzeichnis %1 kann nicht angelegt werden: %2")
                                   .arg(root + QLatin1Char('/') + name, errorText(errno)));
    const QString folder = root + QLatin1Char('/') + name + QLatin1Char('/');

    QByteArray index;
    QXmlStreamWriter xml(&index);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("VellumtrexShredder"));
    for (qsizetype i = Files.size() - 1; i >= 0; --i) {
        const QString path = Files.at(i);
        const QString saving = QStringLiteral("Quarantäne: Sichere %1").arg(path);
        if (Hooks.SetCurrentActionInfo) Hooks.SetCurrentActionInfo(saving);
        if (copyIntoSession(path, session.get(), std::to_string(i) + ".bin")) {
            xml.writeStartElement(QStringLiteral("ELEMENT"));
            xml.writeAttribute(QStringLiteral("ORIGINAL_NAME"),
                               QString::fromLatin1(EncodeQuarantineName(path)));
            xml.writeAttribute(QStringLiteral("NEW_NAME"), QString::number(i));
            xml.writeEndElement();
            if (Hooks.AddLogEntryEx) Hooks.AddLogEntryEx(saving, 13, false);
        } else {
            if (Hooks.AddLogEntryEx)
                Hooks.AddLogEntryEx(
                    QStringLiteral("Duplikat Finder: Fehler - Kann Sicherung nicht anlegen %1").arg(path),
                    12, true);
            Files.removeAt(i);
        }
        if (FbCancelDoQuarantine) break;
        if (Hooks.ProcessPendingMessages) Hooks.ProcessPendingMessages();
    }
    xml.writeEndElement();
    xml.writeEndDocument();

    vx::platform::SaveOptions options;
    options.newFileMode = 0600;
    const int saved = vx::platform::saveFile(
        vx::platform::entryPath(session.get(), "Overview.xml"), index.constData(), size_t(index.size()),
        options);
    if (saved != 0 || vx::platform::syncFolder(session.get()) != 0) {
        const int error = saved ? saved : errno;
        // Copies no index names are out of the viewer's reach and would be kept forever: they
        // are taken back (overwritten first, they are the user's data) and the originals stay.
        session.reset();
        DeleteFolderTree(folder, false, {}, true, {}, true, false);
        Files.clear();
        throw EQuarantineError(QStringLiteral("Der Index %1 kann nicht gespeichert werden: %2")
                                   .arg(folder + QStringLiteral("Overview.xml"), errorText(error)));
    }
    vx::platform::syncFolder(rootFd.get());
    return folder;
}

bool ReadQuarantineIndex(const QString& SessionFolder, std::vector<QuarantineEntry>& Entries) {
    Entries.clear();
    QString folder = SessionFolder;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    UniqueFd fd(vx::platform::openNoFollow(native(folder + QStringLiteral("Overview.xml")), O_RDONLY));
    if (!fd.ok()) return false;
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly)) return false;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement()) return false;
    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes attributes = xml.attributes();
        QuarantineEntry entry;
        entry.OriginalName = DecodeQuarantineName(attributes.value(QStringLiteral("ORIGINAL_NAME")).toString());
        entry.NewName = attributes.value(QStringLiteral("NEW_NAME")).toString();
        entry.CopyPath = folder + entry.NewName + QStringLiteral(".bin");
        Entries.push_back(std::move(entry));
        xml.skipCurrentElement();
    }
    return !xml.hasError();
}

}  // namespace vx::base
