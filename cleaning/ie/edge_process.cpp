#include <vector>

#include "cleaning/ie/ie_tools.h"
#include "cleaning/ie/web_cache.h"
#include "platform/process.h"
#include "platform/process_snapshot.h"

#include <QFileInfo>

namespace vx::cleaning::ie {

bool IsEdgeRunning() {
    std::vector<vx::platform::ProcessEntry> all;
    if (!vx::platform::userProcessSnapshot(all)) return false;
    for (const auto& p : all) {
        QString name = QFileInfo(QString::fromStdString(p.path)).fileName().toLower();
        if (name.endsWith(QLatin1String(".exe"))) name.chop(4);
        if (name != QLatin1String("microsoftedge")) continue;
        // Only the first such process is looked at, as its windows tell whether Edge is open.
        const vx::platform::ProcessObject process = vx::platform::ProcessObject::fromPid(p.pid);
        for (const auto& window : process.GetWindows())
            if (!window.GetText().empty()) return true;
        return false;
    }
    return false;
}

}  // namespace vx::cleaning::ie
