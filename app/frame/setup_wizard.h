#pragma once
// The setup wizard (cpWizard): six cards over the pages of the main window. Each step borrows the
// real controls of the options page and of other pages, lays them out in its scroll box between
// its texts, and gives them back when the step is left: to their parent, at their former place
// in its layout, with their geometry, margins and visibility.
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace vx::app {

struct TWizardStep;

// What a borrowed control had before the wizard took it.
struct TLastControlSettings {
    QPointer<QWidget> aControl;
    QPointer<QWidget> aParent;
    QPointer<QLayout> aLayout;
    int aIndex = -1;                       // in a box layout
    int aRow = 0, aColumn = 0, aRowSpan = 1, aColumnSpan = 1;  // in a grid layout
    bool aInGrid = false;
    int aSplitterIndex = -1;               // a pane of a splitter
    QList<int> aSplitterSizes;             // and the sizes of the splitter's panes
    QRect aGeometry;
    int aMinHeight = 0, aMaxHeight = QWIDGETSIZE_MAX;  // the wizard may fix a height
    QMargins aMargins;
    bool aVisible = false;
    bool aOwned = false;  // a separator or spacer of the wizard: destroyed when given back
};

class TSetupWizard : public QWidget {
    Q_OBJECT
public:
    explicit TSetupWizard(QWidget* parent);
    ~TSetupWizard() override;

    // The borrowed controls by name; null for one that is not there.
    std::function<QWidget*(const QString&)> FindControl;
    // The separator colour of the active scheme as #RRGGBB.
    std::function<QString()> SpacerColor;
    std::function<void(const QString&)> OpenLink;
    // Before the method step is left (its choice shows on the other pages).
    std::function<void()> RefreshEraseMethodLabels;
    std::function<void(bool)> ActiveChanged;
    // The window's rectangle before the wizard made it small; invalid when it was maximised.
    QRect RestoreGeometry;

    QStackedWidget* cpWizard = nullptr;
    QWidget* pnlCardPanelToolbar = nullptr;
    QPushButton* btnCancelWizard = nullptr;
    QPushButton* btnNextAssistent = nullptr;
    QLabel* lblWelcomeHeader = nullptr;
    QLabel* hlblWizardIntrol = nullptr;
    QScrollArea* sbWizard = nullptr;
    QWidget* pnlExample = nullptr;
    QWidget* pnlPleaseWait = nullptr;
    QLabel* lblWizardTitle = nullptr;

    bool Active() const { return active_; }
    int ActiveCard() const;
    void ShowSetupWizard();
    void btnNextAssistentClick();
    void btnCancelWizardClick();
    void CloseSetupWizard();
    // Gives back the previous step's controls and places these; true.
    bool PlaceWizardControls(const std::vector<QWidget*>& Controls);
    // The records of the step shown now.
    const std::vector<TLastControlSettings>& Placed() const { return placed_; }
    // Every label of the scroll box by name.
    QLabel* WizardLabel(const QString& Name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveToolsTo(int card);
    void hideWizardTexts();
    QLabel* setWizardText(const QString& Name, const QString& Html);
    QWidget* newWizardSeparator();
    QWidget* newWizardSpacer();
    std::vector<QWidget*> buildStep(const TWizardStep& Step);
    void finish();

    QWidget* scrollContent_ = nullptr;
    QVBoxLayout* scrollLayout_ = nullptr;
    std::vector<QLabel*> labels_;
    std::vector<TLastControlSettings> placed_;
    // The lent value controls the wizard keeps the wheel from while the page scrolls.
    std::vector<QPointer<QWidget>> wheelGuarded_;
    bool active_ = false;
};

}  // namespace vx::app
