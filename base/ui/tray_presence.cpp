#include "base/ui/tray_presence.h"

#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace vx::ui {

namespace {

std::optional<bool> availableOverride;
std::vector<TTrayPresence*> watchers;

}  // namespace

TTrayPresence::TTrayPresence(QObject* Parent) : QObject(Parent), seen_(Available()) {
    setObjectName(QStringLiteral("TrayPresence"));
    timer_ = new QTimer(this);
    timer_->setInterval(IntervalMs);
    connect(timer_, &QTimer::timeout, this, &TTrayPresence::Check);
    timer_->start();
    watchers.push_back(this);
}

TTrayPresence::~TTrayPresence() {
    watchers.erase(std::remove(watchers.begin(), watchers.end(), this), watchers.end());
}

bool TTrayPresence::Available() {
    return availableOverride ? *availableOverride : QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayPresence::SetAvailableForTesting(std::optional<bool> Available) {
    availableOverride = Available;
    for (TTrayPresence* watcher : std::vector<TTrayPresence*>(watchers)) watcher->Check();
}

void TTrayPresence::Check() {
    const bool now = Available();
    if (now == seen_) return;
    seen_ = now;
    emit Changed(now);
}

}  // namespace vx::ui
