#pragma once
// A settings file that cannot be read as settings at all (binary bytes, zeros left by a crash, a
// cipher that does not decode, text without one section) would otherwise be taken for empty and
// overwritten by the first save. It is moved aside as "<name>.defekt" (an older one of that name
// gives way to it, so the newest is kept), the program goes on with the defaults, and the user is
// told once: each program installs the handler that says it in its own way (the main program in
// its logbook and a box, the companion programs in their message box).
#include <QString>
#include <QStringList>

#include <functional>

namespace vx::base {

inline constexpr char kDamagedSettingsSuffix[] = ".defekt";

struct TDamagedSettings {
    QString FileName;            // the settings file as it was named
    QString KeptAs;              // where the damaged file is now; empty when it could not be moved
    bool ReplacedOlder = false;  // an older damaged file of that name gave way
    QString Error;               // why it could not be moved aside
};

// Looks at the file while the caller holds its writers' lock ("<name>.lock", as TProfileIniFile
// takes it): when its bytes cannot be read as settings it is moved aside and reported. True when
// the name is now free of a damaged file (moved, missing, or readable).
bool SetAsideDamagedSettingsLocked(const QString& FileName);

// The handler hears every report from now on, and at once those that came before it was set (the
// settings are read before any window can say anything). A report also goes to the standard error
// output. Reports may come from any thread; the handler is called on the reporting one.
void SetDamagedSettingsHandler(std::function<void(const TDamagedSettings&)> Handler);

// What the user is told, one paragraph per line.
QStringList DamagedSettingsText(const TDamagedSettings& Report);

}  // namespace vx::base
