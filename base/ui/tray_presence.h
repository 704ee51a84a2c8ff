#pragma once
// Whether the desktop has a notification area, asked again while a program runs: a panel may come
// up after the program (a session whose panel starts late) or be restarted. The programs with a
// tray icon hide into it only while it is there, and take it up when it appears; tests decide the
// answer themselves.
#include <QObject>

#include <optional>

class QTimer;

namespace vx::ui {

class TTrayPresence : public QObject {
    Q_OBJECT
  public:
    // How often the desktop is asked.
    static constexpr int IntervalMs = 2000;

    explicit TTrayPresence(QObject* Parent = nullptr);
    ~TTrayPresence() override;

    // The answer now: the test's when set, else Qt's.
    static bool Available();
    // Every watcher looks again at once and reports a change.
    static void SetAvailableForTesting(std::optional<bool> Available);

    // Looks now; Changed when the answer differs from the last look.
    void Check();
    bool LastSeen() const { return seen_; }

  signals:
    void Changed(bool Available);

  private:
    QTimer* timer_ = nullptr;
    bool seen_ = false;
};

}  // namespace vx::ui
