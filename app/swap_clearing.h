#pragma once
// Swap overwritten at shutdown: the machine's value ClearPageFileAtShutdown, and with it a system
// unit that at shutdown turns each active swap area off, overwrites it once and makes it a swap
// area again with its former UUID and label (so /etc/fstab still finds it). No window here.
#include <QString>
#include <QStringList>

namespace vx::app {

inline const QString MemoryManagementKey = QStringLiteral(
    "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management");
inline const QString ClearSwapUnitName = QStringLiteral("vellumtrex-clear-swap.service");
// The switch of the main program that the unit runs.
inline const QString ClearSwapSwitch = QStringLiteral("--clear-swap");

// True when the value exists and reads True; false when the key or the value is missing.
bool ReadClearPageFileAtShutdown();

// Folder of the unit: /etc/systemd/system, or $VELLUMTREX_SYSTEMD_DIR.
QString SystemUnitFolder();
QString ClearSwapUnitText(const QString& ProgramFile);

// Writes the value and installs (On) or removes the unit. The unit runs ProgramFile as root, so
// it is installed only for a program file that root owns and no one else can change, in folders
// of the same kind. False with the reason in *Error.
bool SetClearPageFileAtShutdown(bool On, const QString& ProgramFile, QString* Error = nullptr);

struct TSwapIdentity {
    QString Uuid;   // "xxxxxxxx-xxxx-..." ; empty when the header has none
    QString Label;
    int PageSize = 0;
};
// Reads the swap header of a device or file; false when it is no swap area.
bool ReadSwapIdentity(const QString& Path, TSwapIdentity& Identity);

// Overwrites the whole swap area (a device or a file) once and makes it again with the same UUID
// and label. The area must not be in use.
bool WipeSwapArea(const QString& Path, QString* Error = nullptr);

// What the unit runs at shutdown: every active swap area of /proc/swaps off, wiped and remade.
// The exit code: 0 when every area was wiped.
int ClearSwapAtShutdown();

}  // namespace vx::app
