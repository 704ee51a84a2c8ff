#pragma once
// ExecuteFile: the main program's one routine for starting programs, with administrator rights
// when asked ("runas" through the elevation launcher). Arguments go as a vector, never through a
// shell, so a path or name in them cannot change what runs.
#include <QString>
#include <QStringList>

#include "platform/process.h"

namespace vx::app {

// Nothing (an invalid object) for an empty name, for a missing file unless EvenIfMissing, and
// when the start fails. The working folder is the folder of FileName.
vx::platform::ProcessObject ExecuteFile(const QString& FileName, const QStringList& Params,
                                        vx::platform::ShowState Show, bool Elevated,
                                        bool EvenIfMissing);

}  // namespace vx::app
