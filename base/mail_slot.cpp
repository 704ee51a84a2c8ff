#include "base/mail_slot.h"

#include <pwd.h>
#include <unistd.h>

#include <QSemaphore>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "base/code_pages.h"
#include "platform/ipc.h"
#include "platform/ipc_mailslot.h"

namespace vx::base {
namespace {

void warnOnStderr(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

std::function<void(const QString&)>& warningHandler() {
    static std::function<void(const QString&)> handler = warnOnStderr;
    return handler;
}

QString accountName(uid_t uid) {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name).left(255);
    return QString::number(uid);
}

// Lines as a string list reads them: split at CR LF, lone CR or lone LF; a final line break
// ends the last line and starts no new one.
QStringList splitLines(const QString& text) {
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == '\r' || c == '\n') {
            lines.append(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.isEmpty()) lines.append(line);
    return lines;
}

}  // namespace

// One hand-off: the reader waits for the component's thread, but gives up when it is stopped, so
// that stopping never waits on a thread that waits on us.
struct HandOff {
    QSemaphore done;
    std::atomic<bool> cancelled{false};
};

class TALMailSlot::TCheckThread : public QThread {
public:
    TCheckThread(TALMailSlot* Owner, std::shared_ptr<vx::platform::MailslotReceiver> Slot)
        : owner_(Owner), slot_(std::move(Slot)) {}

    void Terminate() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
    }

protected:
    void run() override {
        int interval = owner_->CheckInterval();
        if (interval >= 1000) {
            long long counter = LLONG_MAX;  // the first pass polls at once
            while (!stopping()) {
                if (counter >= owner_->CheckInterval()) {
                    poll();
                    counter = 0;
                }
                sleep(1000);
                counter += 1000;
            }
        } else {
            while (!stopping()) {
                poll();
                sleep(interval > 0 ? interval : 1);
            }
        }
    }

private:
    bool stopping() {
        std::lock_guard lock(m_);
        return stop_;
    }
    void sleep(int ms) {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop_; });
    }
    // All waiting messages, one by one, in the order they arrived.
    void poll() {
        vx::platform::MailslotMessage msg;
        while (!stopping() && slot_->read(msg)) {
            auto token = std::make_shared<HandOff>();
            QByteArray bytes(reinterpret_cast<const char*>(msg.data.data()),
                             static_cast<qsizetype>(msg.data.size()));
            uint32_t uid = msg.sender.uid;
            TALMailSlot* owner = owner_;
            QMetaObject::invokeMethod(
                owner_,
                [owner, token, bytes, uid] {
                    if (!token->cancelled) owner->dispatch(bytes, uid);
                    token->done.release();
                },
                Qt::QueuedConnection);
            while (!token->done.tryAcquire(1, 50)) {
                if (stopping()) {
                    token->cancelled = true;
                    return;
                }
            }
        }
    }

    TALMailSlot* owner_;
    std::shared_ptr<vx::platform::MailslotReceiver> slot_;
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
};

TALMailSlot::TALMailSlot(QObject* AOwner) : QObject(AOwner) {
    fComputer = QString::fromStdString(vx::platform::computerName()).left(255);
    fUserName = accountName(getuid());
}

TALMailSlot::~TALMailSlot() {
    if (fActive) stopReader();
}

void TALMailSlot::SetWarningHandler(std::function<void(const QString&)> Handler) {
    warningHandler() = Handler ? std::move(Handler) : warnOnStderr;
}

void TALMailSlot::SetMailBox(const QString& Value) {
    if (Value == fMailBox) return;
    if (Value.size() > 8) {
        warningHandler()("MailBox name cannot be greater than 8 characters long.");
        return;
    }
    fMailBox = Value;
    if (fActive) {
        stopReader();
        startReader();
    }
}

void TALMailSlot::SetActive(bool Value) {
    if (Value == fActive) return;
    if (Value)
        startReader();
    else
        stopReader();
}

void TALMailSlot::SetThreadPriority(QThread::Priority Value) {
    fThreadPriority = Value;
    if (fThread && fThread->isRunning()) fThread->setPriority(Value);
}

void TALMailSlot::startReader() {
    std::shared_ptr<vx::platform::MailslotReceiver> slot =
        vx::platform::MailslotReceiver::open(fMailBox.toStdString());
    if (!slot) {
        fActive = false;  // another program owns the slot
        return;
    }
    fSlot = slot;
    fThread = new TCheckThread(this, slot);
    fThread->start(fThreadPriority);
    fActive = true;
}

void TALMailSlot::stopReader() {
    fActive = false;
    if (fThread) {
        fThread->Terminate();
        fThread->wait();
        delete fThread;
        fThread = nullptr;
    }
    fSlot.reset();
}

QByteArray TALMailSlot::BuildMessage(const QString& UserName, const QString& Computer,
                                     const QString& Text) {
    QStringList lines = splitLines(Text);
    lines.prepend(Computer);
    lines.prepend(UserName);
    lines.prepend("Message");
    QString all;
    for (const QString& line : lines) all += line + "\r\n";
    QByteArray bytes;
    bytes.reserve(all.size() * 2);
    for (QChar c : all) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

void TALMailSlot::SendMessage(const QString& Recipient, const QString& Text) {
    QByteArray bytes = BuildMessage(fUserName, fComputer, Text);
    vx::platform::sendMailslot(Recipient.toStdString(), fMailBox.toStdString(), bytes.constData(),
                               static_cast<size_t>(bytes.size()));
}

void TALMailSlot::dispatch(const QByteArray& Bytes, uint32_t SenderUid) {
    // Only the session's own user counts (and root, which the elevated main program runs as in
    // that session), whatever the message says about its sender.
    if (!vx::platform::isTrustedPeer(SenderUid)) return;
    QString utf16;
    for (qsizetype i = 0; i + 1 < Bytes.size(); i += 2)
        utf16 += QChar(static_cast<char16_t>(static_cast<uint8_t>(Bytes[i]) |
                                             (static_cast<uint8_t>(Bytes[i + 1]) << 8)));
    QStringList lines = splitLines(utf16);
    if (lines.value(0) != "Message") lines = splitLines(fromAnsi(Bytes));
    if (lines.value(0) != "Message" || !OnNewMessage) return;
    QString text;
    for (qsizetype i = 3; i < lines.size(); ++i) text += lines[i] + "\r\n";
    OnNewMessage(this, fComputer, accountName(SenderUid), text);
}

}  // namespace vx::base
