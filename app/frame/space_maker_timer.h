#pragma once
// The space maker's side in the main window: its timer, the folder rows and their file, the home
// panel's switches, mode buttons, labels and bar, and the run that the timer starts.
#include <QObject>
#include <QTimer>

#include <memory>

#include "filetools/space_maker.h"
#include "filetools/space_maker_run.h"

namespace vx::app {

class TfmMain;
class TRoomMakerTab;
struct TQuillmarkSettings;

class TRoomMakerFrame : public QObject {
public:
    explicit TRoomMakerFrame(TfmMain& Form);
    ~TRoomMakerFrame() override;

    void InitRoomMakerList(bool SkipFile);
    void SaveRoomMakerList();
    // False for a folder that does not exist or whose name the list file cannot keep.
    bool AddRoomMakerFolder(const QString& Folder, const QString& ModeText);
    vx::filetools::TRoomMakerRows& Rows() { return rows_; }
    TRoomMakerTab* Tab() const { return tab_; }

    int GetRoomMakerMode() const;
    void SetRoomMakerMode(int Mode);
    void SetRoomMakerActive(bool Active);
    void SetRoomMakerInterval(int Minutes);
    void ApplySettings(const TQuillmarkSettings& Settings);
    void CollectSettings(TQuillmarkSettings& Settings) const;

    void tmrRoommakerTimer();
    void SetRoomMakerFileCaption(const QString& Text);

    QTimer tmrRoommaker;
    // The clock and the user each run starts with (tests hold a pass in progress through the clock).
    vx::filetools::TRoomMakerHooks Hooks;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void afterCollected(int nFiles, int64_t nFilesSize);
    void ended(int64_t Freed);
    void rearm();
    void log(const QString& Text, int Image);

    TfmMain& f_;
    TRoomMakerTab* tab_ = nullptr;  // owned by the settings page
    vx::filetools::TRoomMakerRows rows_;
    std::unique_ptr<vx::filetools::TRoomMakerRunner> run_;
};

}  // namespace vx::app
