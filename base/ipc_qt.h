#pragma once
// The Qt side of the process kit: a Qt program pumps its events while it waits on a queue, a
// process or a service, runs queue callbacks in its main thread where they touch the program's
// state, and publishes its windows on its program socket (titles, "to front", "close",
// registered messages) as signals in the main thread.
#include <QObject>
#include <QString>
#include <functional>

namespace vx::base {

// Installs QCoreApplication::processEvents as the platform's message pump (once is enough).
void InstallIpcMessagePump();

// Runs Fn in the application's main thread and returns when it has run (directly when called
// there, or when there is no application). The main thread must not be waiting for the caller.
void RunInMainThread(const std::function<void()>& Fn);

// The program socket of this program, seen from Qt. Lives in the main thread.
class ProgramPresence : public QObject {
    Q_OBJECT
public:
    static ProgramPresence* instance();

    // Opens the program socket; false when it cannot be made. The program counts as "input idle"
    // once its event loop runs (or when SetInputIdle says so).
    bool Open();
    // Publishes (or renames) a top-level window; Handle 0 is not a window.
    void PublishWindow(quint64 Handle, const QString& Title);
    // Publishes a top-level window object (a widget or window: anything with a "windowTitle"
    // property), also while it is hidden, keeps its title current and withdraws it when the object
    // goes. Returns its handle.
    quint64 PublishWindowOf(QObject* Window);
    void WithdrawWindow(quint64 Handle);
    // The program has shown its window and handles input.
    void SetInputIdle(bool Idle);
    // Registered messages this program receives.
    void Listen(const QString& Message);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

signals:
    void toFrontRequested(quint64 handle);
    void closeRequested(quint64 handle);
    void registeredMessage(const QString& name, qint64 wParam, qint64 lParam);

private:
    ProgramPresence();
    void publish();
    QList<QPair<quint64, QString>> windows_;
};

}  // namespace vx::base
