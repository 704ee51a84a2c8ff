#pragma once
// Boot media for the outside wipe tool DBAN: its CD images lie beside the program (not part of
// this suite) and are copied whole to a folder the user picks. The boot-diskette maker of DBAN is
// a Windows program: it cannot run here, so its button finds its files missing.
#include <QString>

namespace vx::filetools {

extern const QString DbanMissingText;
extern const QString DbanChooseQuestionText;

// The image beside the program ("DBAN2/dban-2.2.6_i586.iso" for version 2, else
// "DBAN/dban-1.0.7_i386.iso"); empty when it is not there.
QString DbanImagePath(const QString& ProgramFolder, bool Version2);
// Copies the image into Folder as "dban.iso" (read whole, written whole, no link followed);
// false with the reason.
bool CopyDbanImage(const QString& Image, const QString& Folder, QString* Error = nullptr);

}  // namespace vx::filetools
