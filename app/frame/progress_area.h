#pragma once
// The progress area of the main window and the callbacks the wiping library, the file collection
// and the stream wipe report into: the action and overall bars, the current item, percent,
// remaining time and duration, and the cancel button. Each new item of a job is logged once, when
// it starts.
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vx::app {

class TProgressArea : public QWidget {
    Q_OBJECT
public:
    explicit TProgressArea(QWidget* parent = nullptr);
    ~TProgressArea() override;

    // The area the library's callbacks report to: the main window's (the last one made).
    static TProgressArea* Main();

    // Where a line about an item goes (the logbook; a file only while the user wants one).
    std::function<void(const QString& Text)> LogItem;
    // Where a notice of a job goes (the logbook and the log file).
    std::function<void(const QString& Text)> LogNotice;
    // Milliseconds of a steady clock; the action clock of the time estimate reads it.
    std::function<qint64()> TickCount;
    // Lets waiting events run (the cancel button works inside a job).
    std::function<void()> ProcessPendingMessages;

    // The library's callbacks as the main window handles them (Ctx1 0: report nothing).
    void ShredderProgress(const QString& Name, uint64_t Total, uint64_t Done, uint32_t Percent,
                          intptr_t Ctx1, intptr_t Ctx2);
    // The same without letting events run; MoveActionBar false leaves the action bar to the run
    // that owns it.
    void ShowShredderProgress(const QString& Name, uint64_t Total, uint64_t Done, uint32_t Percent,
                              intptr_t Ctx1, intptr_t Ctx2, bool MoveActionBar = true);
    void ShredderError(const QString& Text, int32_t Kind, int32_t Code, intptr_t Ctx1,
                       intptr_t Ctx2);
    void ReportSearchFolder(const QString& Folder, intptr_t Ctx);
    void ReportStreamWipeProgress(uint64_t Done, uint64_t Total);

    // 0 restarts the action clock ("unbestimmt"); above 100 "Bitte warten..."; 100 the time
    // since the start; else the time still to go.
    QString GetRemainingTimeText(double Percent);
    // Hours, minutes within the hour, seconds within the minute: "1h:2m:05s".
    static QString FormatDuration(qint64 Milliseconds);
    // How far a job is from its byte counts: Done above Total is done.
    static double EstimatePercent(uint64_t Done, uint64_t Total, uint32_t Percent);

    void ResetProgressControls();
    bool DoGlobalProgress = false;

    QProgressBar* Progress = nullptr;         // the action
    QProgressBar* progressoverall = nullptr;  // the whole job
    QProgressBar* pbWii = nullptr;            // indeterminate
    QLabel* lblAktionProgressHeader = nullptr;
    QLabel* lblOverallProgressHeader = nullptr;
    QLabel* lblCurrentAktionInfo = nullptr;
    QLabel* lblPercentageDone = nullptr;
    QLabel* lblTimeRemaining = nullptr;
    QLabel* lblStopper = nullptr;
    QPushButton* btnAbbruch = nullptr;

private:
    void pump();
    qint64 FActionStartTime = 0;
    qint64 FLastPump = -1;
};

// The callbacks handed to fnShredder, CollectFiles and WipeFileOfSize: they reach the main
// window's area through TProgressArea::Main(), never through their context values.
extern "C" void ShredderProgressCallback(const char16_t* Name, uint64_t Total, uint64_t Done,
                                         uint32_t Percent, intptr_t Ctx1, intptr_t Ctx2);
extern "C" void ShredderErrorCallback(const char16_t* Text, int32_t Kind, int32_t Code,
                                      intptr_t Ctx1, intptr_t Ctx2);
void ReportSearchFolder(const QString& Folder, intptr_t Ctx);
void ReportStreamWipeProgress(uint64_t Done, uint64_t Total);
// Lets the main thread handle every waiting event (a cancel button sets its flag meanwhile).
void ProcessPendingMessages();

}  // namespace vx::app
