#include "base/ui/task_dialog.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::ui {

namespace {

QStyle::StandardPixmap pixmapOf(tIconName icon) {
    switch (icon) {
    case tIconName::inWarning: return QStyle::SP_MessageBoxWarning;
    case tIconName::inInfo: return QStyle::SP_MessageBoxInformation;
    case tIconName::inError: return QStyle::SP_MessageBoxCritical;
    default: return QStyle::SP_MessageBoxQuestion;
    }
}

QLabel* iconLabel(QWidget* parent, tIconName icon, int size) {
    auto* label = new QLabel(parent);
    if (icon != tIconName::inNone)
        label->setPixmap(parent->style()->standardIcon(pixmapOf(icon)).pixmap(size, size));
    label->setAlignment(Qt::AlignTop);
    return label;
}

}  // namespace

TTaskDialog::TTaskDialog(QWidget* Parent, const TTaskDialogTexts& Texts, tIconName Icon,
                         tButtons Buttons, bool WithEdit)
    : QDialog(Parent), texts_(Texts) {
    setObjectName(QStringLiteral("TaskDialog"));
    setWindowTitle(Texts.Title);
    auto* layout = new QVBoxLayout(this);

    auto* head = new QHBoxLayout;
    head->addWidget(iconLabel(this, Icon, 32));
    auto* texts = new QVBoxLayout;
    lblInstruction = new QLabel(Texts.Instruction, this);
    lblInstruction->setObjectName(QStringLiteral("lblInstruction"));
    QFont bold = lblInstruction->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lblInstruction->setFont(bold);
    lblInstruction->setTextFormat(Qt::PlainText);
    texts->addWidget(lblInstruction);
    lblContent = new QLabel(Texts.Content, this);
    lblContent->setObjectName(QStringLiteral("lblContent"));
    lblContent->setTextFormat(Qt::PlainText);
    lblContent->setWordWrap(true);
    texts->addWidget(lblContent);
    if (WithEdit) {
        edtInput = new QLineEdit(this);
        edtInput->setObjectName(QStringLiteral("edtInput"));
        texts->addWidget(edtInput);
    }
    head->addLayout(texts, 1);
    layout->addLayout(head);

    auto* row = new QHBoxLayout;
    if (!Texts.ExpandedText.isEmpty()) {
        btnToggleHint = new QToolButton(this);
        btnToggleHint->setObjectName(QStringLiteral("btnToggleHint"));
        btnToggleHint->setText(Texts.ExpandCaption);
        btnToggleHint->setArrowType(Qt::RightArrow);
        btnToggleHint->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        btnToggleHint->setAutoRaise(true);
        btnToggleHint->setFocusPolicy(Qt::StrongFocus);
        connect(btnToggleHint, &QToolButton::clicked, this, [this] { SetHintShown(!hintShown_); });
        row->addWidget(btnToggleHint);
    }
    row->addStretch(1);
    // No default button: Enter in the edit does not answer by itself.
    auto button = [this, row](const char* name, const QString& text, int result) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        row->addWidget(b);
        return b;
    };
    if (Buttons & dbYes) btnYes = button("btnYes", QStringLiteral("Ja"), mrYes);
    if (Buttons & dbNo) btnNo = button("btnNo", QStringLiteral("Nein"), mrNo);
    if (Buttons & dbOK) btnOK = button("btnOK", QStringLiteral("OK"), mrOk);
    if (Buttons & dbCancel) btnCancel = button("btnCancel", QStringLiteral("Abbrechen"), mrCancel);
    layout->addLayout(row);

    if (!Texts.ExpandedText.isEmpty()) {
        lblExpandedText = new QLabel(Texts.ExpandedText, this);
        lblExpandedText->setObjectName(QStringLiteral("lblExpandedText"));
        lblExpandedText->setTextFormat(Qt::PlainText);
        lblExpandedText->setWordWrap(true);
        lblExpandedText->hide();
        layout->addWidget(lblExpandedText);
    }

    if (!Texts.Footer.isEmpty()) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        layout->addWidget(line);
        auto* foot = new QHBoxLayout;
        foot->addWidget(iconLabel(this, Icon, 16));
        lblFooter = new QLabel(Texts.Footer, this);
        lblFooter->setObjectName(QStringLiteral("lblFooter"));
        lblFooter->setTextFormat(Qt::PlainText);
        foot->addWidget(lblFooter, 1);
        layout->addLayout(foot);
    }
    // The edit, or else the first answer, has the keyboard; the hint's toggle is one Tab away.
    if (edtInput)
        edtInput->setFocus();
    else if (QPushButton* first = btnYes ? btnYes : btnOK)
        first->setFocus();
    lblContent->setMinimumWidth(340);
    // The dialog grows and shrinks with the hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TTaskDialog::ShowModal() { return exec(); }

QString TTaskDialog::EditText() const { return edtInput ? edtInput->text() : QString(); }

void TTaskDialog::SetEditText(const QString& Text) {
    if (edtInput) edtInput->setText(Text);
}

void TTaskDialog::SetHintShown(bool Shown) {
    if (!lblExpandedText) return;
    hintShown_ = Shown;
    lblExpandedText->setVisible(Shown);
    btnToggleHint->setText(Shown ? texts_.CollapseCaption : texts_.ExpandCaption);
    btnToggleHint->setArrowType(Shown ? Qt::DownArrow : Qt::RightArrow);
}

void TTaskDialog::reject() { done(btnCancel || !btnNo ? mrCancel : mrNo); }

}  // namespace vx::ui
