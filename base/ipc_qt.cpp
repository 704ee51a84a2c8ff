#include "base/ipc_qt.h"

#include <QCoreApplication>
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

bool ProgramPresence::Open() { return vx::platform::ProgramEndpoint::instance().open(); }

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
