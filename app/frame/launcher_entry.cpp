#include "app/frame/launcher_entry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>
#include <QVariantMap>

namespace vx::app {

TLauncherEntryProgress::TLauncherEntryProgress()
    : appUri_(QStringLiteral("application://%1.desktop").arg(QLatin1String(kDesktopFileName))) {}

void TLauncherEntryProgress::SetMax(int Max) {
    max_ = Max;
    update();
}

void TLauncherEntryProgress::SetValue(int Value) {
    value_ = Value;
    update();
}

void TLauncherEntryProgress::SetState(TState State) {
    state_ = State;
    update();
}

void TLauncherEntryProgress::update() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, &turn_, [this] {
        pending_ = false;
        send();
    });
}

void TLauncherEntryProgress::send() {
    const bool visible = state_ == tbsNormal;
    const int permille = max_ > 0 ? qBound(0, int(qint64(value_) * 1000 / max_), 1000) : 0;
    // Hidden before anything was shown, or nothing changed: a dock would show the same.
    if (visible == sentVisible_ && (!visible || permille == sentPermille_)) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage update = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/%1").arg(qHash(appUri_)),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    update << appUri_
           << QVariantMap{{QStringLiteral("progress"), permille / 1000.0},
                          {QStringLiteral("progress-visible"), visible}};
    if (!bus.send(update)) return;
    sentVisible_ = visible;
    sentPermille_ = permille;
    ++sent_;
}

}  // namespace vx::app
