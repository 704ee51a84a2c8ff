#pragma once
// Removing single lines from a program's own text file while every other byte stays as the program
// wrote it: the entries of a recent-files list that shares its file with the program's settings
// (LibreOffice's registrymodifications.xcu keeps one item a line; VLC and Kate keep their lists in
// an INI section). The INI reader rewrites a whole file in its own form, which such a program's file
// must not get.
//
//   ini|dellines|<file>|<pattern>[|<section>]
//
// removes every line that the regular expression <pattern> finds (anywhere in the line, case
// counts); with <section>, only the lines inside that INI section (its "[name]" line, compared
// without case, up to the next line that starts with "["), never the section's own line. The new
// text replaces the file atomically (owner and mode kept); then the old text, still held open, is
// overwritten where it lay, so the removed entries are not left in freed blocks. A file that is
// not there has nothing to remove. A simulation counts the lines and changes nothing.
#include <QString>

namespace vx::cleaning {

class TMagicCleaner;

// Whether an "ini" line asks for this sub-kind.
bool IsDelLinesLine(const QString& Line);
bool DelLinesAction(TMagicCleaner& Engine, const QString& Line);

// The largest file the sub-kind edits: a settings file, never a document.
inline constexpr qint64 MaxDelLinesFileBytes = 64 * 1024 * 1024;

}  // namespace vx::cleaning
