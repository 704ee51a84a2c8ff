#pragma once
// Windows path texts of plug-in lines as native paths, and the lookup of a path whose letter case
// was lost. Plug-in lines write "\" and "C:\"; file and path lines, their protection rules and
// path indicators are read with "/" (the drive map of base/shortcut.h: "C:" is "/"), registry keys
// keep their backslashes. Indicators are lower-cased before they are tested, so a path that is
// missing as written is looked for again, one component at a time, without regard to case.
#include <QString>

namespace vx::cleaning {

// One path text as a native one; blanks around it stay.
QString NativePathText(const QString& Text);
// Every field after the first of a "|"-separated line as a native path text.
QString NativeFileLine(const QString& Line);

// The existing path that Path names: Path itself when it exists (links followed, as an existence
// test does), else the path whose components equal Path's without regard to case (an exact name
// wins, then the first in name order); empty when there is none. Only absolute paths are looked up.
QString ResolvePathWithoutCase(const QString& Path);

}  // namespace vx::cleaning
