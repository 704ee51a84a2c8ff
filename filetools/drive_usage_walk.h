#pragma once
// The walk of the drive-usage analysis: reads the folders below a root in parallel, on worker
// threads, in one pass, and builds the TFolderInfo tree and the Top-100 list from the directory
// entries. It never follows a symbolic link and stays on the root's file system: a mount inside
// the tree (another volume, a pseudo file system) is not entered. Regular files count; a file with
// several names counts its bytes once. Folders and files that cannot be read contribute nothing.
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "filetools/folder_info.h"
#include "filetools/top100.h"

namespace vx::filetools {

struct TDriveUsageResult {
    std::unique_ptr<TFolderInfo> Root;  // none when the root could not be opened
    TTop100 Top100;
    bool Cancelled = false;
};

class TDriveUsageWalk {
public:
    // Threads 0: as many as the machine has cores (at least 4).
    explicit TDriveUsageWalk(int Threads = 0);
    ~TDriveUsageWalk();
    TDriveUsageWalk(const TDriveUsageWalk&) = delete;
    TDriveUsageWalk& operator=(const TDriveUsageWalk&) = delete;

    // False (nothing started) when Root is no folder that can be opened without following a link.
    // Cancel is read by the workers; it must outlive the walk.
    bool Start(const QString& Root, const std::atomic<bool>* Cancel);
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    void Wait();
    // The folder a worker entered last (for the phase text), empty before the first.
    QString CurrentFolder() const;
    // Folders read of the folders found so far, 0 to 100.
    int Percent() const;
    // After Finished: the summed tree (sorted by name) and the 100 largest files.
    TDriveUsageResult TakeResult();

    struct State;

private:
    int threads_;
    std::unique_ptr<State> state_;
    std::vector<std::thread> workers_;
    std::thread finisher_;
    std::atomic<bool> finished_{false};
};

// Blocking run (benchmark, tests).
TDriveUsageResult AnalyseFolderTree(const QString& Root, const std::atomic<bool>* Cancel = nullptr,
                                    int Threads = 0);

}  // namespace vx::filetools
