#pragma once
// Formatting a wiped volume again: which device the volume was on (noted before the wipe, since a
// loop device of an image goes away with its mount), which file systems this computer can make
// (the installed mkfs.<type> tools), and the argument vector that makes one, run through the
// elevation launcher unless the program is root. A mounted device is never formatted.
#include <QString>
#include <QStringList>

#include <functional>

namespace vx::filetools {

struct TFormatTarget {
    QString DriveRoot;    // as the drive list shows it
    QString Device;       // the block device ("/dev/sdb1", "/dev/loop3"); may be empty
    QString BackingFile;  // the image file behind a loop device
    QString FsType;       // the file system it had ("ext4", "vfat", "ntfs" ...)
    QString Label;
};

// Noted before the wipe: the volume of a drive root (a mount point, or a device or image path of
// an unmounted partition).
TFormatTarget PrepareFormatTarget(const QString& DriveRoot);
// What to format after the wipe: the device while it exists (a loop device still attached), else
// the image file that backed it; empty when neither is there.
QString ResolveFormatDevice(const TFormatTarget& Target);

// File-system types with an installed mkfs.<type> (on PATH, /usr/sbin, /sbin), sorted.
QStringList InstalledFormatTypes();
// The preset of the dialog: the type it had when that can be made here, else ext4 when it can,
// else the first.
QString PresetFormatType(const QString& Had, const QStringList& Installed);

// The mkfs argument vector (the tool by its full path, label option of the type, no prompt).
QStringList FormatCommand(const QString& MkfsPath, const QString& Type, const QString& Label,
                          const QString& Device);

// Why Device must not be formatted ("eingehängt unter /mnt/x"); empty when it may.
QString FormatRefusal(const QString& Device);

struct TFormatSetup {
    bool Elevate = true;  // through the elevation launcher
};
TFormatSetup DefaultFormatSetup();

// Runs mkfs to its end with the window's events between (OnOutput gets what it prints). The exit
// status; -1 when it could not start; -2 refused (Refusal says why).
int RunFormat(const TFormatSetup& Setup, const QString& Type, const QString& Label,
              const QString& Device, const std::function<void(const QString&)>& OnOutput,
              QString* Refusal = nullptr);

}  // namespace vx::filetools
