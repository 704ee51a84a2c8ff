#include "base/log_writer.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdexcept>
#include <unistd.h>

#include "base/in_out_error.h"
#include "platform/descriptor_walk.h"
#include "platform/ipc.h"
#include "platform/files.h"

namespace vx::base {

namespace {

qint64 monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TLogit::TLogit(QObject* owner) : QObject(owner) {}

TLogit::~TLogit() {
    try {
        closeFile();
    } catch (...) {
        // Nothing can be reported from here; the lines were in the file already.
    }
}

void TLogit::SetClock(Clock clock) { clock_ = std::move(clock); }

QString TLogit::FormatStamp(TDateTime moment) {
    return FormatDateTime(QStringLiteral("dd/mm/yy hh:nn:ss"), moment, DefaultFormatSettings());
}

void TLogit::SetActive(bool active) {
    if (!active) {
        active_ = false;
        return;
    }
    if (logName_.isEmpty()) throw std::runtime_error("Log name not set");
    active_ = false;
    closeFile();
    const QByteArray path = QFile::encodeName(logName_);
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (appendToLog_ ? O_APPEND : O_TRUNC);
    // The log names the files the user destroyed: readable by the user alone.
    struct stat before;
    const bool existed = ::lstat(path.constData(), &before) == 0;
    // No link followed on the way: an elevated run writes into the user's data folder.
    const int fd = vx::platform::openNoFollow(path.toStdString(), flags, 0600);
    if (fd < 0) {
        throw EInOutError(QStringLiteral("Die Logdatei %1 lässt sich nicht öffnen: %2")
                              .arg(logName_, QString::fromStdString(vx::platform::errorText(errno)))
                              .toStdString());
    }
    // An elevated run writes into the user's data folder: a log it starts there is the user's.
    if (!existed) vx::platform::giveToInvokingUser(path.toStdString());
    fd_ = fd;
    lastSyncMs_ = monotonicMs();
    active_ = true;
}

void TLogit::WriteMsg(QObject* sender, const QString& message) {
    Q_UNUSED(sender);
    WriteLogln(message);
}

void TLogit::WriteLogln(const QString& message) {
    if (!active_ || fd_ < 0) return;
    QString line;
    if (dateTimeStamp_) {
        const TDateTime now = clock_ ? clock_() : Now();
        line = FormatStamp(now) + QStringLiteral("   ");
    }
    line += message;
    line += QStringLiteral("\r\n");
    // UTF-8 as every text file of the desktop: a name in any script is logged as it is.
    writeAll(line.toUtf8());
    // Without an event loop nothing would run a deferred sync: then every line syncs at once.
    if (monotonicMs() - lastSyncMs_ >= syncIntervalMs_ || !QAbstractEventDispatcher::instance())
        SyncNow();
    else
        scheduleSync();
}

void TLogit::writeAll(const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, size_t(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            throw EInOutError(QStringLiteral("Die Logdatei %1 lässt sich nicht schreiben: %2")
                                  .arg(logName_, QString::fromStdString(vx::platform::errorText(error)))
                                  .toStdString());
        }
        data += written;
        left -= written;
    }
    syncPending_ = true;
}

void TLogit::SyncNow() {
    if (fd_ < 0 || !syncPending_) return;
    if (::fdatasync(fd_) != 0 && errno != EINVAL) {
        throw EInOutError(QStringLiteral("Die Logdatei %1 lässt sich nicht sichern: %2")
                              .arg(logName_, QString::fromStdString(vx::platform::errorText(errno)))
                              .toStdString());
    }
    syncPending_ = false;
    lastSyncMs_ = monotonicMs();
    if (syncTimer_) syncTimer_->stop();
}

void TLogit::scheduleSync() {
    if (!syncTimer_) {
        syncTimer_ = new QTimer(this);
        syncTimer_->setSingleShot(true);
        connect(syncTimer_, &QTimer::timeout, this, [this] {
            try {
                SyncNow();
            } catch (const EInOutError&) {
                // Stays pending: the next write tries again and reports the failure.
            }
        });
    }
    if (!syncTimer_->isActive()) {
        const qint64 wait = syncIntervalMs_ - (monotonicMs() - lastSyncMs_);
        syncTimer_->start(int(wait > 0 ? wait : 0));
    }
}

void TLogit::closeFile() {
    if (fd_ < 0) return;
    const int fd = fd_;
    try {
        SyncNow();
    } catch (...) {
        fd_ = -1;
        ::close(fd);
        throw;
    }
    fd_ = -1;
    ::close(fd);
}

}  // namespace vx::base
