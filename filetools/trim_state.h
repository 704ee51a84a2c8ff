#pragma once
// The SSD tab's TRIM switch: the periodic TRIM of this system is the systemd timer fstrim.timer.
// Its state is read with `systemctl is-enabled` and changed with `systemctl enable --now` or
// `disable --now` through the elevation launcher (unless the program is root).
#include <QString>
#include <QStringList>

namespace vx::filetools {

enum class TTrimState { Unknown, On, Off };

// The answer of `systemctl is-enabled fstrim.timer`: "enabled" (also for this boot only) is on;
// "disabled" and "masked" (it cannot start at all) are off; anything else (static, indirect, a
// missing unit, no systemd, garbage) tells nothing.
TTrimState ParseTrimTimerState(const QString& Output);

QStringList TrimQueryCommand();
QStringList TrimSwitchCommand(bool SwitchOn, bool Elevate);
// Whether the switch goes through the launcher: not when the program is root.
bool TrimSwitchNeedsElevation();

extern const QString TrimOnText, TrimOnRetrimText, TrimOffText, AnalysisPromptRetrimText,
    AnalysisPromptText, RetrimOnlyWithFstrimText, RetrimStartedText, TrimHintText, RetrimHintText;

}  // namespace vx::filetools
