#include "base/ipc_qt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>
#include <QThread>

#include "platform/ipc.h"
#include "platform/ipc_program.h"

namespace vx::base {

void InstallIpcMessagePump() {
    vx::platform::setMessagePump([] {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    });
}

void RunInMainThread(const std::function<void()>& Fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        Fn();
        return;
    }
    QMetaObject::invokeMethod(app, Fn, Qt::BlockingQueuedConnection);
}

ProgramPresence* ProgramPresence::instance() {
    static ProgramPresence* presence = new ProgramPresence;  // as long as the program runs
    return presence;
}

ProgramPresence::ProgramPresence() {
    if (QCoreApplication::instance()) moveToThread(QCoreApplication::instance()->thread());
    vx::platform::ProgramEndpoint::instance().setHandler([this](const vx::platform::ProgramRequest& r) {
        // From the socket's thread into ours; the answer to the asker does not wait for it.
        QMetaObject::invokeMethod(
            this,
            [this, r] {
                switch (r.kind) {
                    case vx::platform::ProgramRequest::ToFront: emit toFrontRequested(r.handle); break;
                    case vx::platform::ProgramRequest::Close: emit closeRequested(r.handle); break;
                    case vx::platform::ProgramRequest::RegisteredMessage:
                        emit registeredMessage(QString::fromStdString(r.message), r.wParam, r.lParam);
                        break;
                }
            },
            Qt::QueuedConnection);
    });
}

bool ProgramPresence::Open() {
    if (!vx::platform::ProgramEndpoint::instance().open()) return false;
    // runs when the event loop first handles events: from then on the program takes input
    QMetaObject::invokeMethod(this, [this] { SetInputIdle(true); }, Qt::QueuedConnection);
    return true;
}

quint64 ProgramPresence::PublishWindowOf(QObject* Window) {
    if (!Window) return 0;
    const quint64 handle = reinterpret_cast<quintptr>(Window);
    PublishWindow(handle, Window->property("windowTitle").toString());
    Window->installEventFilter(this);
    connect(Window, &QObject::destroyed, this, [this, handle] { WithdrawWindow(handle); });
    return handle;
}

bool ProgramPresence::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::WindowTitleChange || Event->type() == QEvent::DynamicPropertyChange)
        PublishWindow(reinterpret_cast<quintptr>(Watched), Watched->property("windowTitle").toString());
    return QObject::eventFilter(Watched, Event);
}

void ProgramPresence::publish() {
    std::vector<vx::platform::ProgramWindow> list;
    for (const auto& [handle, title] : windows_) list.push_back({handle, title.toStdString()});
    vx::platform::ProgramEndpoint::instance().setWindows(std::move(list));
}

void ProgramPresence::PublishWindow(quint64 Handle, const QString& Title) {
    if (Handle == 0) return;
    for (auto& w : windows_)
        if (w.first == Handle) {
            w.second = Title;
            publish();
            return;
        }
    windows_.append({Handle, Title});
    publish();
}

void ProgramPresence::WithdrawWindow(quint64 Handle) {
    windows_.removeIf([Handle](const QPair<quint64, QString>& w) { return w.first == Handle; });
    publish();
}

void ProgramPresence::SetInputIdle(bool Idle) {
    vx::platform::ProgramEndpoint::instance().setInputIdle(Idle);
}

void ProgramPresence::Listen(const QString& Message) {
    vx::platform::ProgramEndpoint::instance().listen(Message.toStdString());
}

}  // namespace vx::base
