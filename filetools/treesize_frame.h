#pragma once
// What the drive-usage page needs of the main window beside IMainFrame and IFilePagesFrame: its
// own cancel flag (set by "Abbruch"), whether the last shredding run was cancelled, and the
// important folders of the protected-file test. The window gives it (app/frame/treesize_services.cpp).
#include <QStringList>

#include <atomic>

namespace vx::filetools {

class ITreesizeFrame {
public:
    virtual ~ITreesizeFrame() = default;
    // FbAnalyseCancel: read by the walk's workers.
    virtual std::atomic<bool>& AnalyseCancelFlag() = 0;
    // FbShredderCanceled after ShredFileList.
    virtual bool ShredderCanceled() = 0;
    // FImportantPathes.
    virtual QStringList ImportantPathes() = 0;
};

}  // namespace vx::filetools
