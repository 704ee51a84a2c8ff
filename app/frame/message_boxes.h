#pragma once
// The message boxes of the main program, all built on the suite's message dialog: fixed headers,
// icons and buttons per kind of box, the markers "(FS)" and "(FE)" for a black passage, the link
// colour of the visual style, and the switch per message ID that keeps a box from being shown
// again once the user ticked "Diese Nachricht nicht mehr anzeigen".
#include <QColor>
#include <QString>

#include <array>
#include <functional>

#include "base/ui/yes_no_dlg.h"

class QWidget;

namespace vx::app {

constexpr int MessageIDCount = 100;
using TMessageIDArray = std::array<bool, MessageIDCount>;  // True: the box is shown

// "(FS)" and "(FE)", in any case, become the start and end of a black passage.
QString ApplyTextMarkers(QString Text);

class TMessageBoxes {
public:
    // Owner: the window the boxes stay in front of. Ids: the switches kept in the settings.
    TMessageBoxes(QWidget* Owner, TMessageIDArray& Ids) : owner_(Owner), ids_(Ids) {}

    // The link colour of the active visual style.
    std::function<QColor()> LinkColor;
    // A ticked box switched a message off (the reset button becomes usable).
    std::function<void()> OnMessageSwitchedOff;

    int ShowMessageDialog(const QString& Header, const QString& Text, vx::ui::tIconName Icon,
                          vx::ui::tButtons Buttons);
    int AskQuestion(const QString& Text);
    void ShowInfoMessage(const QString& Text);
    void ShowWarningMessage(const QString& Text);
    int AskWarningQuestion(const QString& Text);
    void ShowErrorMessage(const QString& Text);
    int AskQuestionOnce(const QString& Text, int MessageID, int ResultWhenSuppressed,
                        bool AutoClose, int AutoCloseSeconds, int AutoCloseResult, bool Force);
    void ShowInfoOnce(const QString& Text, int MessageID, bool AutoClose, int AutoCloseSeconds);
    int AskYesNoCancel(const QString& Text, const QString& YesCaption, const QString& NoCaption,
                       const QString& CancelCaption, bool& Yes, bool& No, bool& Cancel);

    // Whether the box of that ID is shown (IDs outside 0..99 always are).
    bool MessageShown(int MessageID) const;

private:
    QColor linkColor() const { return LinkColor ? LinkColor() : QColor(); }
    void switchOff(int MessageID);

    QWidget* owner_;
    TMessageIDArray& ids_;
};

}  // namespace vx::app
