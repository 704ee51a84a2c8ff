#pragma once
// The setup wizard's steps as data: for each card the title and the rows shown top to bottom
// (texts of the wizard's labels, borrowed controls by name, separators, spacers). No window here;
// app/frame/setup_wizard.* lays them out.
#include <QString>
#include <QVector>

namespace vx::app {

enum class TWizardRowKind { Text, Control, Separator, Spacer };

struct TWizardRow {
    TWizardRowKind Kind = TWizardRowKind::Text;
    QString Name;     // the label (Text) or the borrowed control (Control)
    QString Text;     // HTML of a Text row; "#spacercolor#" stands for the separator colour
    // A Text row that explains a control: left out together with it when the control is not
    // there (its page is not built yet, or the control is hidden).
    QString ForControl;
};

struct TWizardStep {
    QString Title;
    QVector<TWizardRow> Rows;
};

// The five steps, for the cards 0..4 being left ("Weiter" on card N shows step N on card N+1).
const QVector<TWizardStep>& WizardSteps();

// The title row's HTML for a step title.
QString WizardTitleHtml(const QString& Title);
// The welcome text of the first card.
QString WizardWelcomeHtml();
// The text with every "#spacercolor#" replaced by Color (#RRGGBB).
QString WithSpacerColor(QString Text, const QString& Color);
// Only links to https:// addresses are opened.
bool IsWizardLinkOpened(const QString& Target);

}  // namespace vx::app
