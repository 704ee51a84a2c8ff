#pragma once
// Mailslot messaging (TALMailSlot, also known as TMailSlot): receives short text messages on a
// named slot of this session and sends such messages to a slot of the same name. A reader thread
// polls the own slot and hands each message to the component's thread, where OnNewMessage fires.
//
// Who sent a message is what the kernel says: only messages of this session's user (or root, as
// which the elevated main program runs) count, and the Computer and UserName given to
// OnNewMessage are this computer and the sender's account as the kernel reports it, not the lines
// the sender wrote.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace vx::platform {
class MailslotReceiver;
}

namespace vx::base {

class TALMailSlot;
using TNewMessage = std::function<void(TALMailSlot* Sender, const QString& Computer,
                                       const QString& UserName, const QString& Text)>;

class TALMailSlot : public QObject {
    Q_OBJECT
public:
    explicit TALMailSlot(QObject* AOwner = nullptr);
    ~TALMailSlot() override;

    const QString& MailBox() const { return fMailBox; }
    // At most 8 characters; a longer name is refused with a warning and the old name stays. On an
    // active component the slot is made again under the new name.
    void SetMailBox(const QString& Value);
    bool Active() const { return fActive; }
    // True opens the own slot and starts the reader (stays False, silently, when the slot is
    // taken); False stops the reader and closes the slot.
    void SetActive(bool Value);
    int CheckInterval() const { return fCheckInterval; }
    void SetCheckInterval(int Value) { fCheckInterval = Value; }
    QThread::Priority ThreadPriority() const { return fThreadPriority; }
    void SetThreadPriority(QThread::Priority Value);
    const QString& Computer() const { return fComputer; }
    const QString& UserName() const { return fUserName; }

    TNewMessage OnNewMessage;

    // Sends Text to the slot MailBox of Recipient ("." or this computer's name; "*" reaches the
    // slots of this machine). Silent when nobody receives it.
    void SendMessage(const QString& Recipient, const QString& Text);
    void Broadcast(const QString& Text) { SendMessage("*", Text); }

    // The message box for a refused mail-box name; by default (and after null) a warning on
    // stderr. A program with windows installs its message box here.
    static void SetWarningHandler(std::function<void(const QString&)> Handler);

    // The bytes of a message as SendMessage writes them (UTF-16LE lines, each ended by CR LF).
    static QByteArray BuildMessage(const QString& UserName, const QString& Computer,
                                   const QString& Text);

    class TCheckThread;

private:
    void startReader();
    void stopReader();
    // Decodes one message in this component's thread and dispatches it.
    void dispatch(const QByteArray& Bytes, uint32_t SenderUid);

    QString fMailBox = "MailBox";
    bool fActive = false;
    std::atomic<int> fCheckInterval{1000};  // read by the reader thread on every pass
    QThread::Priority fThreadPriority = QThread::NormalPriority;
    QString fComputer;
    QString fUserName;
    std::shared_ptr<vx::platform::MailslotReceiver> fSlot;
    TCheckThread* fThread = nullptr;
};

using TMailSlot = TALMailSlot;

}  // namespace vx::base
