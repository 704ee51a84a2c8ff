#include <vector>

#include <QFileInfo>

#include "cleaning/browser_watch.h"
#include "cleaning/ie/web_cache.h"
#include "platform/process.h"
#include "platform/process_snapshot.h"

namespace vx::cleaning::ie {

namespace {

const QLatin1String kEdge("microsoftedge");

// The first process of this user whose program is Edge; 0 when none runs.
pid_t firstEdgeProcess() {
    std::vector<vx::platform::ProcessEntry> all;
    if (!vx::platform::userProcessSnapshot(all)) return 0;
    for (const auto& p : all) {
        QString name = QFileInfo(QString::fromStdString(p.path)).fileName().toLower();
        if (name.endsWith(QLatin1String(".exe"))) name.chop(4);
        if (name == kEdge) return p.pid;
    }
    return 0;
}

bool titledWindowOf(pid_t Pid) {
    const vx::platform::ProcessObject process = vx::platform::ProcessObject::fromPid(Pid);
    for (const auto& window : process.GetWindows())
        if (!window.GetText().empty()) return true;
    return false;
}

}  // namespace

bool IsEdgeRunning() {
    const pid_t pid = firstEdgeProcess();
    return pid != 0 && titledWindowOf(pid);
}

bool IsEdgeRunning(vx::cleaning::IWindowSource& Windows) {
    const pid_t pid = firstEdgeProcess();
    if (pid == 0) return false;
    if (titledWindowOf(pid)) return true;
    for (const TTopWindow& w : Windows.TopLevelWindows())
        if ((w.Instance.compare(kEdge, Qt::CaseInsensitive) == 0 || w.Class.compare(kEdge, Qt::CaseInsensitive) == 0) &&
            !w.Title.isEmpty())
            return true;
    return false;
}

}  // namespace vx::cleaning::ie
