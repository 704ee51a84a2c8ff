#pragma once
// The space maker's emptying of the bin: the cleaning of a ticked recycle-bin node of the plug-ins
// page (cleaning/recycle_bin.h) on the drive of the home Trash, so every item is wiped through the
// wiping library before it leaves the bin. It runs on the cleaning pass's thread: the library is
// called there, without the window's progress, and only what failed reaches the logbook.
#include <QString>

#include <cstdint>
#include <functional>

#include "filetools/space_maker.h"

namespace vx::app {

class TRoomMakerRecycler : public vx::filetools::IRoomMakerRecycler {
public:
    // Writes one logbook row (text, image, kind) on the window's thread and returns once it is
    // written.
    using TLog = std::function<void(const QString& Text, int ImageIndex, int Kind)>;

    // Method and Rounds: the window's choice for files, taken on its thread at the tick.
    TRoomMakerRecycler(QString DriveRoot, int32_t Method, int32_t Rounds, TLog Log);

    void Empty(const std::function<bool()>& Stop) override;

    // The drive a Trash (empty: the home Trash) lies on, with a trailing "/"; empty when it
    // cannot be told.
    static QString TrashDrive(const QString& TrashPath);

private:
    QString driveRoot_;
    int32_t method_;
    int32_t rounds_;
    TLog log_;
};

}  // namespace vx::app
