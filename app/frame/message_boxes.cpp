#include "app/frame/message_boxes.h"


namespace vx::app {

using namespace vx::ui;

namespace {
const QString kQuestionHeader = QStringLiteral("Vellumtrex Rirozere - Frage");
const QString kInfoHeader = QStringLiteral("Vellumtrex Rirozere - Info");
const QString kWarningHeader = QStringLiteral("Vellumtrex Rirozere - Warning");
const QString kErrorHeader = QStringLiteral("Vellumtrex Rirozere - Fehler");
}  // namespace

QString ApplyTextMarkers(QString Text) {
    Text.replace(QStringLiteral("(FS)"), QStringLiteral("<FONT color=\"#000000\">"),
                 Qt::CaseInsensitive);
    Text.replace(QStringLiteral("(FE)"), QStringLiteral("</FONT>"), Qt::CaseInsensitive);
    return Text;
}

bool TMessageBoxes::MessageShown(int MessageID) const {
    if (MessageID < 0 || MessageID >= MessageIDCount) return true;
    return ids_[size_t(MessageID)];
}

void TMessageBoxes::switchOff(int MessageID) {
    if (MessageID < 0 || MessageID >= MessageIDCount) return;
    ids_[size_t(MessageID)] = false;
    if (OnMessageSwitchedOff) OnMessageSwitchedOff();
}

int TMessageBoxes::ShowMessageDialog(const QString& Header, const QString& Text, tIconName Icon,
                                     tButtons Buttons) {
    TfmYesNoDlg dlg(owner_);
    dlg.ShowUserMessage(Header, ApplyTextMarkers(Text), Icon, Buttons, false, nullptr,
                        linkColor());
    return dlg.ShowModal();
}

int TMessageBoxes::AskQuestion(const QString& Text) {
    return ShowMessageDialog(kQuestionHeader, Text, tIconName::inQuestion, dbYesNo);
}

void TMessageBoxes::ShowInfoMessage(const QString& Text) {
    ShowMessageDialog(kInfoHeader, Text, tIconName::inInfo, dbOK);
}

void TMessageBoxes::ShowWarningMessage(const QString& Text) {
    ShowMessageDialog(kWarningHeader, Text, tIconName::inWarning, dbOK);
}

int TMessageBoxes::AskWarningQuestion(const QString& Text) {
    return ShowMessageDialog(kWarningHeader, Text, tIconName::inWarning, dbYesNo);
}

void TMessageBoxes::ShowErrorMessage(const QString& Text) {
    ShowMessageDialog(kErrorHeader, Text, tIconName::inError, dbOK);
}

int TMessageBoxes::AskQuestionOnce(const QString& Text, int MessageID, int ResultWhenSuppressed,
                                   bool AutoClose, int AutoCloseSeconds, int AutoCloseResult,
                                   bool Force) {
    if (!Force && !MessageShown(MessageID)) return ResultWhenSuppressed;
    TfmYesNoDlg dlg(owner_);
    if (AutoClose) {
        dlg.SetAutoClose(true);
        dlg.SetAutoCloseAfterSeconds(AutoCloseSeconds);
        dlg.SetAutoCloseResult(AutoCloseResult);
    }
    dlg.ShowUserMessage(kQuestionHeader, ApplyTextMarkers(Text), tIconName::inQuestion, dbYesNo,
                        !Force, nullptr, linkColor());
    const int result = dlg.ShowModal();
    if (!Force && dlg.DoNotShowAgainChecked()) switchOff(MessageID);
    return result;
}

void TMessageBoxes::ShowInfoOnce(const QString& Text, int MessageID, bool AutoClose,
                                 int AutoCloseSeconds) {
    if (!MessageShown(MessageID)) return;
    TfmYesNoDlg dlg(owner_);
    if (AutoClose) {
        dlg.SetAutoClose(true);
        dlg.SetAutoCloseAfterSeconds(AutoCloseSeconds);
        dlg.SetAutoCloseResult(mrOk);
    }
    dlg.ShowUserMessage(kInfoHeader, ApplyTextMarkers(Text), tIconName::inInfo, dbOK, true,
                        nullptr, linkColor());
    dlg.ShowModal();
    if (dlg.DoNotShowAgainChecked()) switchOff(MessageID);
}

int TMessageBoxes::AskYesNoCancel(const QString& Text, const QString& YesCaption,
                                  const QString& NoCaption, const QString& CancelCaption,
                                  bool& Yes, bool& No, bool& Cancel) {
    Yes = false;
    No = false;
    Cancel = true;
    const QStringList captions{YesCaption, NoCaption, QStringLiteral("OK"), CancelCaption};
    TfmYesNoDlg dlg(owner_);
    dlg.ShowUserMessage(kQuestionHeader, ApplyTextMarkers(Text), tIconName::inQuestion,
                        dbYesNoCancel, false, &captions, linkColor());
    const int result = dlg.ShowModal();
    if (result == mrYes) {
        Yes = true;
        Cancel = false;
    } else if (result == mrNo) {
        No = true;
        Cancel = false;
    }
    return result;
}

}  // namespace vx::app
