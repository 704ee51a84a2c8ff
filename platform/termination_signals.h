#pragma once
// Work that takes something of the system for a while (a lowered ext4 reserve, a volume filled to
// the last block) must give it back also when the process is asked to end. While a guard lives,
// SIGTERM, SIGINT and SIGHUP only note the signal and call `notify` (which must be
// async-signal-safe: setting a flag the work polls), so the work stops at its next poll and tidies
// up on its own thread. When the guard is released the process's former handling is put back and
// a noted signal is raised again, so the process still ends (or its own handler runs) as it would
// have. Signals the process ignores stay ignored. Guards do not nest: an inner one does nothing.
namespace vx::platform {

class TerminationSignalGuard {
public:
    explicit TerminationSignalGuard(void (*notify)() = nullptr);
    ~TerminationSignalGuard();
    TerminationSignalGuard(const TerminationSignalGuard&) = delete;
    TerminationSignalGuard& operator=(const TerminationSignalGuard&) = delete;

    // The signal noted so far, or 0.
    int received() const;
    // Puts the former handling back and raises a noted signal again; may not return.
    void release();

private:
    bool active_ = false;
};

}  // namespace vx::platform
