#include "base/simple_timer.h"

#include <QTimerEvent>

namespace vx::base {
namespace {
TTavoSimpleTimerHandler* g_handler = nullptr;
}

TTavoSimpleTimer::TTavoSimpleTimer() { TTavoSimpleTimerHandler::AddTimer(); }

TTavoSimpleTimer::TTavoSimpleTimer(uint32_t Interval, TSimpleTimerEvent OnTimer)
    : fInterval(Interval), fOnTimer(std::move(OnTimer)) {
    TTavoSimpleTimerHandler::AddTimer();
}

std::unique_ptr<TTavoSimpleTimer> TTavoSimpleTimer::CreateEx(uint32_t Interval,
                                                             TSimpleTimerEvent OnTimer) {
    return std::make_unique<TTavoSimpleTimer>(Interval, std::move(OnTimer));
}

TTavoSimpleTimer::~TTavoSimpleTimer() {
    if (fEnabled) SetEnabled(false);
    kill();
    TTavoSimpleTimerHandler::RemoveTimer();
}

void TTavoSimpleTimer::kill() {
    if (fSystemTimer != 0 && TTavoSimpleTimerHandler::Current())
        TTavoSimpleTimerHandler::Current()->KillTimer(fSystemTimer);
    fSystemTimer = 0;
}

void TTavoSimpleTimer::start() {
    kill();
    if (auto* h = TTavoSimpleTimerHandler::Current()) fSystemTimer = h->SetTimer(this, fInterval);
}

void TTavoSimpleTimer::SetEnabled(bool Value) {
    if (!Value) {
        fEnabled = false;
        kill();
        return;
    }
    if (fInterval == 0) return;
    if (fEnabled) {
        kill();
        fEnabled = false;
    }
    start();
    fEnabled = fSystemTimer != 0;
}

void TTavoSimpleTimer::SetInterval(uint32_t Value) {
    if (Value == fInterval) return;
    fInterval = Value;
    if (!fEnabled) return;
    if (Value != 0)
        start();
    else
        kill();  // paused: Enabled stays True
}

void TTavoSimpleTimer::SetOnTimer(TSimpleTimerEvent Value) {
    fOnTimer = std::move(Value);
    if (!fOnTimer && fEnabled) kill();  // paused until enabled again or the interval changes
}

void TTavoSimpleTimer::tick() {
    if (fAutoDisable) SetEnabled(false);
    // a copy: the handler may destroy this timer or replace its event
    if (TSimpleTimerEvent event = fOnTimer) event(this);
}

TTavoSimpleTimerHandler* TTavoSimpleTimerHandler::Current() { return g_handler; }

TTavoSimpleTimerHandler* TTavoSimpleTimerHandler::AddTimer() {
    if (!g_handler) g_handler = new TTavoSimpleTimerHandler;
    ++g_handler->fRefCount;
    return g_handler;
}

void TTavoSimpleTimerHandler::RemoveTimer() {
    if (!g_handler) return;
    if (g_handler->fRefCount > 0) --g_handler->fRefCount;
    if (g_handler->fRefCount > 0) return;
    TTavoSimpleTimerHandler* h = g_handler;
    g_handler = nullptr;
    // The last timer may go inside its own tick; the handler then goes after the tick.
    if (h->fDispatching > 0)
        h->deleteLater();
    else
        delete h;
}

int TTavoSimpleTimerHandler::SetTimer(TTavoSimpleTimer* Timer, uint32_t Interval) {
    int id = startTimer(static_cast<int>(std::min<uint32_t>(Interval, INT32_MAX)));
    if (id != 0) fTimers.insert(id, Timer);
    return id;
}

void TTavoSimpleTimerHandler::KillTimer(int SystemTimer) {
    if (SystemTimer == 0) return;
    if (fTimers.remove(SystemTimer) > 0) killTimer(SystemTimer);
}

void TTavoSimpleTimerHandler::timerEvent(QTimerEvent* Event) {
    TTavoSimpleTimer* timer = fTimers.value(Event->timerId(), nullptr);
    if (!timer) return;
    ++fDispatching;
    timer->tick();
    --fDispatching;
}

}  // namespace vx::base
