#include "cleaning/ie_edge_view.h"

#include <QCommandLinkButton>

#include "cleaning/ie/web_cache.h"
#include "frame_api/main_frame.h"

namespace vx::cleaning {

namespace {
const QString kNotPrepared = QStringLiteral("Verhindern, dass der Edge Browser ständig im Hintergrund aktiv ist");
const QString kPrepared = QStringLiteral("Änderungen zurücknehmen!");
}  // namespace

TEdgePrepareView::TEdgePrepareView(vx::app::IMainFrame& Frame, QWidget* Parent, bool Show)
    : QObject(Parent), frame_(Frame) {
    btnPrepareEdge = new QCommandLinkButton(QStringLiteral("Edge Browser vorbereiten"), Parent);
    btnPrepareEdge->setObjectName(QStringLiteral("btnPrepareEdge"));
    btnPrepareEdge->setVisible(Show);
    connect(btnPrepareEdge, &QCommandLinkButton::clicked, this, [this] { btnPrepareEdgeClick(); });
    if (Show) UpdateEdgePrepareHint();
}

void TEdgePrepareView::UpdateEdgePrepareHint() {
    if (!btnPrepareEdge->isVisibleTo(btnPrepareEdge->parentWidget())) return;
    bool prepared = false;
    try {
        prepared = vx::cleaning::ie::IsEdgePrepared();
    } catch (const std::exception&) {
        // An unreadable key leaves the offer to prepare.
    }
    btnPrepareEdge->setDescription(prepared ? kPrepared : kNotPrepared);
    btnPrepareEdge->setToolTip(btnPrepareEdge->description());
}

void TEdgePrepareView::btnPrepareEdgeClick() {
    bool prepared = false;
    try {
        prepared = vx::cleaning::ie::IsEdgePrepared();
    } catch (const std::exception&) {
    }
    const bool ok = prepared ? vx::cleaning::ie::UndoPrepareEdge() : vx::cleaning::ie::PrepareEdge();
    if (ok)
        frame_.ShowInfoMessage(
            QStringLiteral("Damit die <b>Änderungen wirksam</b> werden, müssen Sie den <b>Edge Browser NEU</b> starten!"));
    else
        frame_.ShowErrorMessage(QStringLiteral("Die <b>Änderungen</b> konnten nicht vorgenommen werden!"));
    UpdateEdgePrepareHint();
}

}  // namespace vx::cleaning
