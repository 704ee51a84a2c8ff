#include "platform/termination_signals.h"

#include <signal.h>

#include <atomic>

namespace vx::platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<bool> g_active{false};
std::atomic<int> g_received{0};
std::atomic<void (*)()> g_notify{nullptr};
struct sigaction g_former[kCount];
bool g_installed[kCount];

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<void (*)()>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

void onSignal(int signal) {
    int expected = 0;
    g_received.compare_exchange_strong(expected, signal);
    if (void (*notify)() = g_notify.load()) notify();
}

}  // namespace

TerminationSignalGuard::TerminationSignalGuard(void (*notify)()) {
    bool expected = false;
    if (!g_active.compare_exchange_strong(expected, true)) return;
    active_ = true;
    g_received = 0;
    g_notify = notify;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kCount; ++i) {
        g_installed[i] = false;
        if (sigaction(kSignals[i], nullptr, &g_former[i]) != 0) continue;
        if (!(g_former[i].sa_flags & SA_SIGINFO) && g_former[i].sa_handler == SIG_IGN) continue;
        g_installed[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

TerminationSignalGuard::~TerminationSignalGuard() { release(); }

int TerminationSignalGuard::received() const { return active_ ? g_received.load() : 0; }

void TerminationSignalGuard::release() {
    if (!active_) return;
    active_ = false;
    for (int i = 0; i < kCount; ++i)
        if (g_installed[i]) sigaction(kSignals[i], &g_former[i], nullptr);
    g_notify = nullptr;
    const int signal = g_received.exchange(0);
    g_active = false;
    if (signal != 0) raise(signal);
}

}  // namespace vx::platform
