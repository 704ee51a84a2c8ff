#include "app/frame/treesize_services.h"

#include <QObject>

#include "app/fm_main.h"

namespace vx::app {

namespace {

class TTreesizeFrame : public QObject, public vx::filetools::ITreesizeFrame {
public:
    explicit TTreesizeFrame(TfmMain& Frame) : QObject(&Frame), f_(Frame) {
        setObjectName(QStringLiteral("TreesizeFrame"));
    }
    std::atomic<bool>& AnalyseCancelFlag() override { return f_.Flags.FbAnalyseCancel; }
    bool ShredderCanceled() override { return f_.FbShredderCanceled; }
    QStringList ImportantPathes() override { return f_.FImportantPathes; }

private:
    TfmMain& f_;
};

}  // namespace

vx::filetools::ITreesizeFrame& TreesizeFrame(TfmMain& Frame) {
    for (QObject* child : Frame.children())
        if (child->objectName() == QLatin1String("TreesizeFrame")) return *static_cast<TTreesizeFrame*>(child);
    return *new TTreesizeFrame(Frame);
}

}  // namespace vx::app
