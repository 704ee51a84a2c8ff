#pragma once
// RETRIM: the SSDs a run touched are asked to discard their unused blocks again, with `fstrim -v`
// per mount point, through the elevation launcher when the program is not root. The success
// lines follow only an exit status of 0; a failure is logged with the status and fstrim's text.
// Also the two tool runners of the SSD functions: one that waits for the tool (keeping the window
// responsive) and one that does not.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vx::platform {
class CapturedProcess;
}

namespace vx::filetools {

// Runs a tool from its argument vector (no shell) to its end, polling every 100 ms and letting
// the window's events run between the polls; OnOutput gets what it prints (standard output and
// error) in whole characters. The exit status; -1 when it could not start.
int RunConsoleCaptured(const QStringList& Argv, const std::function<void(const QString&)>& OnOutput);
// Starts a tool and returns at once: 0 started, -1 not.
int RunProcess(const QStringList& Argv);

struct TRetrimSetup {
    QString FstrimPath;   // empty: there is no fstrim (the RETRIM cannot run)
    bool Elevate = true;  // not root: through the elevation launcher
};
// fstrim as found on this system, elevated unless the program runs as root.
TRetrimSetup DefaultRetrimSetup();

extern const QString RetrimStartText, RetrimEndText, RetrimUnavailableText, RetrimDoneText,
    RetrimRunsText;

class TRetrimRun {
public:
    // Text and kind (0 plain, 2 error) of a logbook line.
    using TLog = std::function<void(const QString& Text, int Kind)>;

    TRetrimRun(const QStringList& DriveRoots, TRetrimSetup Setup, TLog Log);
    ~TRetrimRun();

    // The argument vector for one drive.
    QStringList CommandFor(const QString& DriveRoot) const;

    // Writes "RETRIM: START"; without fstrim writes why and "RETRIM: ENDE" and is done.
    void Start();
    // Waits at most WaitMs for the running fstrim, logs each drive's end and starts the next.
    // True once every drive is done and "RETRIM: ENDE" is written.
    bool Step(int WaitMs);
    bool Done() const { return done_; }
    // Start, then Step every 100 ms with the window's events between, until done.
    void RunCaptured(const std::function<void()>& Pump);

private:
    void startNext();
    void finish();

    QStringList drives_;
    TRetrimSetup setup_;
    TLog log_;
    int next_ = 0;
    int failures_ = 0;
    bool done_ = false;
    QString current_;
    std::string output_;
    std::unique_ptr<vx::platform::CapturedProcess> tool_;
};

}  // namespace vx::filetools
