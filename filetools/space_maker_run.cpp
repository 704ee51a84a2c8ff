// The passes of a space-maker run on their worker threads.
#include "filetools/space_maker_run.h"

namespace vx::filetools {

TRoomMakerRunner::TRoomMakerRunner(TRoomMakerRunFlags Flags, TRoomMakerRunEvents Events)
    : flags_(Flags), events_(std::move(Events)) {}

TRoomMakerRunner::~TRoomMakerRunner() { Reap(true); }

bool TRoomMakerRunner::PassesEnded() const {
    return *flags_.CollectionFinished && *flags_.CleanerFinished;
}

void TRoomMakerRunner::Reap(bool Block) {
    for (std::thread* t : {&collector_, &cleaner_}) {
        const bool ended =
            t == &collector_ ? flags_.CollectionFinished->load() : flags_.CleanerFinished->load();
        if (t->joinable() && (Block || ended)) t->join();
    }
}

bool TRoomMakerRunner::stopped() const { return *flags_.Cancel || events_.Terminating(); }

bool TRoomMakerRunner::Start(TRoomMakerSnapshot Snapshot, TRoomMakerHooks Hooks) {
    if (*flags_.Cancel || !PassesEnded()) return false;
    Reap(true);  // both ended: only their last instructions may still run
    snapshot_ = std::move(Snapshot);
    hooks_ = std::move(Hooks);
    hooks_.Cancelled = [this] { return stopped(); };
    // Marked here, not in the worker, so no second start slips in before the worker runs.
    *flags_.Busy = true;
    *flags_.CollectionFinished = false;
    collector_ = std::thread([this] { collect(); });
    return true;
}

void TRoomMakerRunner::collect() {
    CollectRoomMaker(snapshot_, hooks_, lists_);
    if (!stopped()) events_.OnMain([this] { afterCollected(); });
    events_.OnMain([this] { *flags_.CollectionFinished = true; });
}

void TRoomMakerRunner::afterCollected() {
    if (stopped()) return;  // Busy stays set until switched on again
    events_.Collected(lists_.nFiles, lists_.nFilesSize);
    events_.Log(QStringLiteral("Platzschaffer Analyse: Ende"));
    events_.Log(QStringLiteral("Platzschaffer Aktionen: Start"));
    if (!RoomMakerHasWork(snapshot_, lists_)) {
        *flags_.Busy = false;
        events_.Ended(0);
        return;
    }
    *flags_.CleanerFinished = false;
    if (cleaner_.joinable()) cleaner_.join();
    cleaner_ = std::thread([this] { clean(); });
}

void TRoomMakerRunner::clean() {
    TRoomMakerHooks hooks = hooks_;
    const auto report = [this](const QString& prefix) {
        return [this, prefix](const QString& what) {
            events_.OnMain([&] {
                if (stopped()) return;
                events_.Caption(what);
                events_.Log(prefix + what);
            });
        };
    };
    hooks.OnFile = report(QStringLiteral("Datei: "));
    hooks.OnRecycler = report(QStringLiteral("Papierkorb: "));
    hooks.OnPlugin = report(QStringLiteral("Plugin: "));
    const int64_t freed = CleanRoomMaker(snapshot_, hooks, lists_);
    if (!stopped()) events_.OnMain([this, freed] { afterCleaned(freed); });
    events_.OnMain([this] { *flags_.CleanerFinished = true; });
}

void TRoomMakerRunner::afterCleaned(int64_t Freed) {
    *flags_.Busy = false;
    if (stopped()) return;
    events_.Ended(Freed);
    events_.Log(QStringLiteral("Platzschaffer Aktionen: Ende"));
}

}  // namespace vx::filetools
