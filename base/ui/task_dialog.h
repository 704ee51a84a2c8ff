#pragma once
// The task dialog of the suite's pages (the Parts' `querydlg` and `AskDialog`): a title, the
// instruction in bold with an icon, the content, an optional one-line edit, a hint text behind a
// toggle ("Weitere Hinweise..." while the hint is hidden, "Hinweise verbergen" while it shows), a
// footer line with the icon, and the buttons OK and Cancel or Yes and No. The hint starts hidden.
#include <QDialog>
#include <QString>

#include "base/ui/yes_no_dlg.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vx::ui {

struct TTaskDialogTexts {
    QString Title;
    QString Instruction;
    QString Content;
    QString ExpandedText;  // the hint behind the toggle; none without
    QString Footer;
    QString ExpandCaption = QStringLiteral("Weitere Hinweise...");
    QString CollapseCaption = QStringLiteral("Hinweise verbergen");
};

class TTaskDialog : public QDialog {
    Q_OBJECT
  public:
    // Buttons: dbOK | dbCancel or dbYes | dbNo; WithEdit adds the one-line edit (EditText).
    TTaskDialog(QWidget* Parent, const TTaskDialogTexts& Texts, tIconName Icon, tButtons Buttons,
                bool WithEdit = false);

    // Runs the dialog; mrOk, mrCancel, mrYes or mrNo (Escape and closing: Cancel or No).
    int ShowModal();
    QString EditText() const;
    void SetEditText(const QString& Text);

    bool HintShown() const { return hintShown_; }
    void SetHintShown(bool Shown);

    QLabel* lblInstruction = nullptr;
    QLabel* lblContent = nullptr;
    QLineEdit* edtInput = nullptr;
    QToolButton* btnToggleHint = nullptr;  // an arrow and the caption
    QLabel* lblExpandedText = nullptr;
    QLabel* lblFooter = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

  public slots:
    void reject() override;

  private:
    TTaskDialogTexts texts_;
    bool hintShown_ = false;
};

}  // namespace vx::ui
