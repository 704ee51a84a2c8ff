#pragma once
// One run of the space maker: the collection pass and the cleaning pass, each on a worker thread
// of its own, reaching the main thread only through blocking calls. A run starts only once both
// passes of the last one have ended, so switching off and on at once cannot let two runs share
// their lists. The flags are the frame's, which its end waits on.
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "filetools/space_maker.h"

namespace vx::filetools {

struct TRoomMakerRunFlags {
    std::atomic<bool>* Cancel;              // switched off, or the program ends
    std::atomic<bool>* Busy;                // a run is under way
    std::atomic<bool>* CollectionFinished;  // no collection pass works
    std::atomic<bool>* CleanerFinished;     // no cleaning pass works
};

// Everything but OnMain runs on the main thread.
struct TRoomMakerRunEvents {
    // Runs the call on the main thread and returns once it has run.
    std::function<void(const std::function<void()>&)> OnMain = [](const auto& call) { call(); };
    std::function<bool()> Terminating = [] { return false; };
    std::function<void(const QString&)> Log = [](const QString&) {};
    std::function<void(const QString&)> Caption = [](const QString&) {};
    // After the collection: nFiles, the bytes found.
    std::function<void(int, int64_t)> Collected = [](int, int64_t) {};
    // The run ended: the bytes removed (0 when no cleaning pass was needed).
    std::function<void(int64_t)> Ended = [](int64_t) {};
};

class TRoomMakerRunner {
public:
    TRoomMakerRunner(TRoomMakerRunFlags Flags, TRoomMakerRunEvents Events);
    ~TRoomMakerRunner();  // waits for both passes
    TRoomMakerRunner(const TRoomMakerRunner&) = delete;
    TRoomMakerRunner& operator=(const TRoomMakerRunner&) = delete;

    // Main thread. False, with nothing started, while a pass of an earlier run still works or the
    // run is cancelled.
    bool Start(TRoomMakerSnapshot Snapshot, TRoomMakerHooks Hooks);
    bool PassesEnded() const;
    // Joins ended threads; with Block, waits for them (never from a call OnMain runs).
    void Reap(bool Block);

private:
    void collect();
    void afterCollected();
    void clean();
    void afterCleaned(int64_t Freed);
    bool stopped() const;

    TRoomMakerRunFlags flags_;
    TRoomMakerRunEvents events_;
    TRoomMakerSnapshot snapshot_;
    TRoomMakerHooks hooks_;
    TRoomMakerLists lists_;
    std::thread collector_, cleaner_;
};

}  // namespace vx::filetools
