#pragma once
// The end of the session as the starter hears of it: the desktop's session manager asking the
// program to save, or a termination signal (SIGTERM, SIGHUP, SIGINT) of a logout or shutdown.
// Reported in the main thread.
#include <QObject>

class QSocketNotifier;

namespace vx::tasks {

class TSessionEndWatch : public QObject {
    Q_OBJECT
public:
    explicit TSessionEndWatch(QObject* Parent = nullptr);
    ~TSessionEndWatch() override;

signals:
    // Quit: a signal asked the program to end (the session manager only asks it to save).
    void sessionEnding(bool Quit);

private:
    void onSignal();
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vx::tasks
