#pragma once
// The end of the user's session as a desktop program of the suite hears of it: the desktop session manager
// asking the program to save (commitDataRequest) and the termination signals a logout or a
// shutdown sends (SIGTERM, SIGHUP, SIGINT). Each is reported once, in the main thread.
#include <QObject>

class QSocketNotifier;

namespace vx::ui {

class TSessionEndWatcher : public QObject {
    Q_OBJECT
public:
    explicit TSessionEndWatcher(QObject* parent = nullptr);
    ~TSessionEndWatcher() override;

    // The signal that arrived last (0 for the session manager).
    int LastSignal() const { return lastSignal_; }

signals:
    // The session ends: save now. quitAfterwards: a signal asked the program to end.
    void sessionEnding(bool quitAfterwards);

private:
    void onSignalReadable();
    QSocketNotifier* notifier_ = nullptr;
    int lastSignal_ = 0;
};

}  // namespace vx::ui
