#pragma once
// What the command line of the main program asks for, and how a portable copy is recognised.
#include <QString>
#include <QStringList>

namespace vx::app {

struct TStartSwitches {
    bool ShowWindow = true;   // False with "-HIDE" (any case, blanks around it allowed)
    bool DoShowZones = false; // "-SEC" (any case, no blanks) as the first argument
    bool HasElevAction = false;
    QString ElevAction;       // the value of "-elev=" ("/" and any case of "elev" accepted)
};

// Arguments without the program itself. Only the first argument decides about -HIDE and -SEC.
TStartSwitches ParseStartSwitches(const QStringList& arguments);

// The little-endian 32-bit value that ends the program file of a portable copy.
constexpr qint32 PortableMarker = 4375212;  // 0x42C2AC

// True when the file exists, holds at least four bytes and ends with the portable marker.
bool IsPortableCopy(const QString& FileName);
// Appends the marker (what the portable-copy function does to the copied program file).
bool AppendPortableMarker(const QString& FileName);

}  // namespace vx::app
