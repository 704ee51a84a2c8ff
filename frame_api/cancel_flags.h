#pragma once
// The main window's cancel and thread flags beside FbCancel: each long action tests its own flag
// after pumping events, and the workers of the space maker and the scanners read and set theirs
// from their threads, so every flag is an atomic.
#include <atomic>
#include <functional>
#include <vector>

namespace vx::app {

struct TCancelFlags {
    std::atomic<bool> FbCancelAllPlugins{false};
    std::atomic<bool> FbCancelIntelligentSelection{false};
    std::atomic<bool> FDeleteSelectedDuplicatesCancel{false};
    std::atomic<bool> FDeleteSelectedADSStreamsCancel{false};
    std::atomic<bool> FbCancelDoQuarantine{false};
    std::atomic<bool> FbAnalyseCancel{false};
    std::atomic<bool> FbDupFinderCancel{false};
    std::atomic<bool> FbADSScannerCancel{false};
    // Scanner states of the duplicate finder and the hidden-data page.
    std::atomic<bool> FDFContinueCompare{true};
    std::atomic<bool> FADSContinueScanning{true};
    std::atomic<bool> FbScanning{false};
    std::atomic<bool> FbScannerTerminated{false};
    // The space maker's workers: the shutdown waits for them.
    std::atomic<bool> FbCancelCollector{false};
    std::atomic<bool> FRoomMakerBusy{false};
    std::atomic<bool> FCollectionThreadFinished{true};
    std::atomic<bool> FCleanerThreadFinished{true};

    // What the pages register as they come: the scanners' Stop (DFScanner, ADSScanner), run by
    // the cancel; their timers (tmrIEWatcher, tmrEdgeWatcher, tmrRoommaker,
    // tmrCheckOtherComponents, tmrSimpleNewVersion), stopped at the end.
    std::vector<std::function<void()>> ScannerStops;
    std::vector<std::function<void()>> TimerStops;
};

}  // namespace vx::app
