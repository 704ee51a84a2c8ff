#include "app/execute_file.h"

#include <QFileInfo>

namespace vx::app {

vx::platform::ProcessObject ExecuteFile(const QString& FileName, const QStringList& Params,
                                        vx::platform::ShowState Show, bool Elevated,
                                        bool EvenIfMissing) {
    if (FileName.isEmpty()) return {};
    if (!EvenIfMissing && !QFileInfo::exists(FileName)) return {};
    std::vector<std::string> args;
    for (const QString& param : Params) args.push_back(param.toStdString());
    std::string error;
    vx::platform::ProcessObject process =
        Elevated ? vx::platform::startElevated(FileName.toStdString(), args, Show, &error)
                 : vx::platform::startProgram(FileName.toStdString(), args, Show,
                                              QFileInfo(FileName).absolutePath().toStdString(),
                                              &error);
    if (!error.empty())
        qWarning("%s could not be started: %s", qPrintable(FileName), error.c_str());
    return process;
}

}  // namespace vx::app
