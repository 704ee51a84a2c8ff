// A second start of the program hands over to the running one through the mail slot ("tofront"):
// the window comes back and to the front.
#include "app/fm_main.h"
#include "app/frame/tray.h"
#include "base/mail_slot.h"

namespace vx::app {

using vx::base::TALMailSlot;

void TfmMain::receiverNewMessage(TALMailSlot*, const QString& Computer, const QString& UserName,
                                 const QString& Text) {
    if (!receiver || Computer != receiver->Computer() || UserName != receiver->UserName()) return;
    const QString text = Text.left(Text.size() - 2);
    if (text.startsWith(ToFrontText)) RestoreMainWindow();
}

void TfmMain::RestoreMainWindow() {
    ++FToFrontCount;
    if (isVisible()) {
        if (isMinimized()) restoreMaximized_ ? showMaximized() : showNormal();
    } else {
        BringMainFormToFront();
    }
    SetStayOnTop(true);
    SetStayOnTop(false);
}

void TfmMain::BringMainFormToFront() {
    if (FTray) FTray->WindowInTray = false;
    if (restoreMaximized_ && (isMinimized() || !isMaximized()))
        showMaximized();
    else if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

bool TfmMain::SetStayOnTop(bool OnTop) {
    // Lifting is all that is needed: the window comes above the others without staying there.
    if (OnTop) {
        raise();
        activateWindow();
    }
    return true;
}

}  // namespace vx::app
