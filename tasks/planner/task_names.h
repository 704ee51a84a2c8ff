#pragma once
// Display names back to the record's values: the planner keeps names in its grid and texts in its
// wizard, and the record stores the numbers.
#include <QString>

#include "base/task_types.h"

namespace vx::tasks {

// The first of the six application names (values 0-5) equal to Name without regard to case;
// "Rirozere" is taShredder. A name that matches none gives taShredder, the only application the
// planner makes tasks for.
vx::base::TTaskApplication ApplicationFromName(const QString& Name);
// The first of the five frequency names equal to Name without regard to case. A name that matches
// none gives tfOneShot: a task of unknown rhythm runs at most once.
vx::base::TTaskFrequency FrequencyFromName(const QString& Name);

// The shown name of an application value; values without a name show their number.
QString ApplicationName(vx::base::TTaskApplication App);
QString FrequencyName(vx::base::TTaskFrequency Frequency);

// A new GUID in the registry's text form (38 characters: braces, hyphens, upper-case digits).
QString CreateGuidString();

}  // namespace vx::tasks
