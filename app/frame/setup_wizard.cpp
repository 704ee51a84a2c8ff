#include "app/frame/setup_wizard.h"

#include <algorithm>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QWheelEvent>

#include "app/frame/placement.h"
#include "app/setup_wizard_steps.h"

namespace vx::app {

namespace {

const char* const kCardNames[] = {"cardWelcome", "cardTheme", "Card1", "Card2", "Card3", "Card4"};
const char* const kLabelNames[] = {
    "lblWizardTitle",    "hlblWizardIntroduction", "hlblWizardSubtitle1", "hlblWizardSubtitle2",
    "hlblWizardSubtitle3", "hlblWizardSubtitle4",  "hlblWizardSubSub1",   "hlblWizardSubSub2",
    "hlblWizardSubSub3", "hlblWizardSubSub4",      "hlblWizardSubSub5"};
const QString kNext = QStringLiteral("Weiter >");
const QString kFinish = QStringLiteral("Fertigstellen");

}  // namespace

TSetupWizard::TSetupWizard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cpWizardHost"));
    // The wizard lies over the pages: it paints its own ground, or the page shows through its text.
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    cpWizard = new QStackedWidget(this);
    cpWizard->setObjectName(QStringLiteral("cpWizard"));
    outer->addWidget(cpWizard);
    for (const char* name : kCardNames) {
        auto* card = new QWidget(cpWizard);
        card->setObjectName(QString::fromLatin1(name));
        new QVBoxLayout(card);
        cpWizard->addWidget(card);
    }
    QWidget* welcome = cpWizard->widget(0);
    lblWelcomeHeader = new QLabel(QStringLiteral("Willkommen"), welcome);
    lblWelcomeHeader->setObjectName(QStringLiteral("lblWelcomeHeader"));
    lblWelcomeHeader->setAlignment(Qt::AlignCenter);
    hlblWizardIntrol = new QLabel(welcome);
    hlblWizardIntrol->setObjectName(QStringLiteral("hlblWizardIntrol"));
    hlblWizardIntrol->setWordWrap(true);
    welcome->layout()->addWidget(lblWelcomeHeader);
    welcome->layout()->addWidget(hlblWizardIntrol);

    pnlCardPanelToolbar = new QWidget(welcome);
    pnlCardPanelToolbar->setObjectName(QStringLiteral("pnlCardPanelToolbar"));
    auto* tools = new QHBoxLayout(pnlCardPanelToolbar);
    btnCancelWizard = new QPushButton(QStringLiteral("Assistent beenden"), pnlCardPanelToolbar);
    btnCancelWizard->setObjectName(QStringLiteral("btnCancelWizard"));
    btnNextAssistent = new QPushButton(kNext, pnlCardPanelToolbar);
    btnNextAssistent->setObjectName(QStringLiteral("btnNextAssistent"));
    tools->addWidget(btnCancelWizard);
    tools->addStretch(1);
    tools->addWidget(btnNextAssistent);
    connect(btnCancelWizard, &QPushButton::clicked, this, [this] { btnCancelWizardClick(); });
    connect(btnNextAssistent, &QPushButton::clicked, this, [this] { btnNextAssistentClick(); });

    sbWizard = new QScrollArea(cpWizard->widget(2));
    sbWizard->setObjectName(QStringLiteral("sbWizard"));
    sbWizard->setWidgetResizable(true);
    scrollContent_ = new QWidget;
    scrollContent_->setObjectName(QStringLiteral("sbWizardContent"));
    scrollLayout_ = new QVBoxLayout(scrollContent_);
    scrollLayout_->setAlignment(Qt::AlignTop);
    sbWizard->setWidget(scrollContent_);
    sbWizard->hide();
    for (const char* name : kLabelNames) {
        auto* label = new QLabel(scrollContent_);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        label->setTextFormat(Qt::RichText);
        label->hide();
        connect(label, &QLabel::linkActivated, this, [this](const QString& link) {
            if (IsWizardLinkOpened(link) && OpenLink) OpenLink(link);
        });
        labels_.push_back(label);
    }
    lblWizardTitle = labels_.front();
    connect(hlblWizardIntrol, &QLabel::linkActivated, this, [this](const QString& link) {
        if (IsWizardLinkOpened(link) && OpenLink) OpenLink(link);
    });
    sbWizard->viewport()->installEventFilter(this);

    // Sample controls of the look step: its home is the wizard itself, hidden.
    pnlExample = new QFrame(this);
    pnlExample->setObjectName(QStringLiteral("pnlExample"));
    auto* example = new QVBoxLayout(pnlExample);
    example->addWidget(new QLabel(QStringLiteral(
        "Nachfolgend sehen Sie anhand einiger Beispiele, wie sich das Theme auf die Darstellung "
        "auswirkt."), pnlExample));
    example->addWidget(new QLabel(QStringLiteral("Fortschritt:"), pnlExample));
    auto* bar = new QProgressBar(pnlExample);
    bar->setValue(60);
    example->addWidget(bar);
    example->addWidget(new QPushButton(QStringLiteral("Schaltfläche"), pnlExample));
    example->addWidget(new QCheckBox(QStringLiteral("Kontrollkästchen (Checkbox)"), pnlExample));
    example->addWidget(new QRadioButton(QStringLiteral("Optionsfeld (Radio-Button)"), pnlExample));
    pnlExample->hide();

    pnlPleaseWait = new QLabel(QStringLiteral("Bitte warten..."), this);
    pnlPleaseWait->setObjectName(QStringLiteral("pnlPleaseWait"));
    pnlPleaseWait->hide();
    moveToolsTo(0);
    hide();
    // The card panel covers the whole window.
    if (parent) parent->installEventFilter(this);
}

TSetupWizard::~TSetupWizard() {
    // Borrowed controls go home before the wizard's children are destroyed.
    PlaceWizardControls({});
}

int TSetupWizard::ActiveCard() const { return cpWizard->currentIndex(); }

QLabel* TSetupWizard::WizardLabel(const QString& Name) const {
    for (QLabel* label : labels_)
        if (label->objectName() == Name) return label;
    return nullptr;
}

void TSetupWizard::moveToolsTo(int card) {
    auto* layout = static_cast<QVBoxLayout*>(cpWizard->widget(card)->layout());
    if (card > 0) {
        sbWizard->setParent(cpWizard->widget(card));
        layout->addWidget(sbWizard, 1);
        sbWizard->show();
    }
    pnlCardPanelToolbar->setParent(cpWizard->widget(card));
    layout->addWidget(pnlCardPanelToolbar);
    pnlCardPanelToolbar->show();
}

void TSetupWizard::ShowSetupWizard() {
    // The window at its smallest size, centred; a failure leaves it as it is. A maximised window
    // keeps its state.
    if (QWidget* w = window(); w && !w->isMaximized() && !w->isFullScreen()) {
        // The window gets its size back when the wizard ends (see RestoreGeometry).
        if (!active_) RestoreGeometry = w->geometry();
        w->resize(w->minimumSize().expandedTo(MinimumWindowSize()));
        CenterOnWorkArea(*w);
    }
    cpWizard->setCurrentIndex(0);
    hlblWizardIntrol->setText(WizardWelcomeHtml());
    raise();
    show();
    active_ = true;
    if (ActiveChanged) ActiveChanged(true);
}

void TSetupWizard::hideWizardTexts() {
    for (QLabel* label : labels_) label->hide();
    pnlExample->hide();
}

QLabel* TSetupWizard::setWizardText(const QString& Name, const QString& Html) {
    QLabel* label = WizardLabel(Name);
    if (!label) return nullptr;
    const QString color = SpacerColor ? SpacerColor() : QStringLiteral("#808080");
    label->setText(WithSpacerColor(Html, color));
    label->show();
    return label;
}

QWidget* TSetupWizard::newWizardSeparator() {
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("wizardSeparator"));
    line->setFixedHeight(10);
    line->setContentsMargins(30, 5, 30, 5);
    const QString color = SpacerColor ? SpacerColor() : QStringLiteral("#808080");
    line->setStyleSheet(QStringLiteral("background-color:%1;border:none;").arg(color));
    line->setProperty("wizardOwned", true);
    return line;
}

QWidget* TSetupWizard::newWizardSpacer() {
    auto* spacer = new QWidget;
    spacer->setObjectName(QStringLiteral("wizardSpacer"));
    spacer->setFixedHeight(10);
    spacer->setContentsMargins(0, 5, 0, 5);
    spacer->setProperty("wizardOwned", true);
    return spacer;
}

std::vector<QWidget*> TSetupWizard::buildStep(const TWizardStep& Step) {
    std::vector<QWidget*> controls;
    auto present = [this](const QString& name) -> QWidget* {
        QWidget* w = FindControl ? FindControl(name) : nullptr;
        if (!w && name == QLatin1String("pnlExample")) w = pnlExample;
        // A control its page hid on purpose (a function this system does not have) is not lent.
        if (w && w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden()) return nullptr;
        return w;
    };
    controls.push_back(setWizardText(QStringLiteral("lblWizardTitle"), WizardTitleHtml(Step.Title)));
    for (const TWizardRow& row : Step.Rows) {
        switch (row.Kind) {
        case TWizardRowKind::Text:
            // A text that explains a missing control goes with it.
            if (!row.ForControl.isEmpty() && !present(row.ForControl)) break;
            controls.push_back(setWizardText(row.Name, row.Text));
            break;
        case TWizardRowKind::Control:
            if (QWidget* w = present(row.Name)) controls.push_back(w);
            break;
        case TWizardRowKind::Separator: controls.push_back(newWizardSeparator()); break;
        case TWizardRowKind::Spacer: controls.push_back(newWizardSpacer()); break;
        }
    }
    controls.erase(std::remove(controls.begin(), controls.end(), nullptr), controls.end());
    return controls;
}

bool TSetupWizard::PlaceWizardControls(const std::vector<QWidget*>& Controls) {
    // Back first, last to first: each goes in at the index it had when the ones before it were
    // still there.
    for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
        QWidget* w = it->aControl;
        if (!w) continue;
        if (it->aOwned) {
            delete w;
            continue;
        }
        scrollLayout_->removeWidget(w);
        w->setMinimumHeight(it->aMinHeight);
        w->setMaximumHeight(it->aMaxHeight);
        if (auto* splitter = qobject_cast<QSplitter*>(it->aParent.data()); splitter && it->aSplitterIndex >= 0) {
            splitter->insertWidget(it->aSplitterIndex, w);
            // A splitter that was never laid out has no sizes to give back: its stretch decides.
            if (std::any_of(it->aSplitterSizes.begin(), it->aSplitterSizes.end(), [](int size) { return size > 0; }))
                splitter->setSizes(it->aSplitterSizes);
        } else {
            w->setParent(it->aParent);
        }
        if (auto* box = qobject_cast<QBoxLayout*>(it->aLayout.data())) {
            box->insertWidget(it->aIndex, w);
        } else if (auto* grid = qobject_cast<QGridLayout*>(it->aLayout.data()); grid && it->aInGrid) {
            grid->addWidget(w, it->aRow, it->aColumn, it->aRowSpan, it->aColumnSpan);
        } else if (it->aLayout) {
            it->aLayout->addWidget(w);
        }
        w->setContentsMargins(it->aMargins);
        // In a layout the layout places it again; elsewhere its rectangle is all it had.
        if (!it->aLayout) w->setGeometry(it->aGeometry);
        w->setVisible(it->aVisible);
    }
    for (const TLastControlSettings& record : placed_)
        if (record.aParent && record.aParent->layout()) record.aParent->layout()->activate();
    // A layout leaves hidden widgets where they are: they get their rectangle back here.
    for (const TLastControlSettings& record : placed_)
        if (record.aControl && !record.aOwned && !record.aVisible)
            record.aControl->setGeometry(record.aGeometry);
    placed_.clear();
    for (const QPointer<QWidget>& w : wheelGuarded_)
        if (w) w->removeEventFilter(this);
    wheelGuarded_.clear();
    // The wizard's own labels stay in the scroll box; only their place in its layout changes.
    while (QLayoutItem* item = scrollLayout_->takeAt(0)) delete item;

    for (QWidget* w : Controls) {
        TLastControlSettings saved;
        saved.aControl = w;
        saved.aOwned = w->property("wizardOwned").toBool();
        const bool ownLabel = w->parentWidget() == scrollContent_;
        if (!saved.aOwned && !ownLabel) {
            saved.aParent = w->parentWidget();
            saved.aGeometry = w->geometry();
            saved.aMargins = w->contentsMargins();
            saved.aVisible = w->isVisibleTo(w->parentWidget());
            saved.aMinHeight = w->minimumHeight();
            saved.aMaxHeight = w->maximumHeight();
            // A splitter keeps its panes without a layout: the pane goes back to its place.
            if (auto* splitter = qobject_cast<QSplitter*>(w->parentWidget())) {
                saved.aSplitterIndex = splitter->indexOf(w);
                saved.aSplitterSizes = splitter->sizes();
            }
            if (QWidget* parent = w->parentWidget(); parent && parent->layout()) {
                // The layout that holds the control may be nested inside the parent's.
                std::function<QLayout*(QLayout*)> holder = [&](QLayout* layout) -> QLayout* {
                    if (layout->indexOf(w) >= 0) return layout;
                    for (int i = 0; i < layout->count(); ++i)
                        if (QLayout* inner = layout->itemAt(i)->layout())
                            if (QLayout* found = holder(inner)) return found;
                    return nullptr;
                };
                saved.aLayout = holder(parent->layout());
                if (saved.aLayout) {
                    saved.aIndex = saved.aLayout->indexOf(w);
                    if (auto* grid = qobject_cast<QGridLayout*>(saved.aLayout.data())) {
                        saved.aInGrid = true;
                        grid->getItemPosition(saved.aIndex, &saved.aRow, &saved.aColumn,
                                              &saved.aRowSpan, &saved.aColumnSpan);
                    }
                    saved.aLayout->removeWidget(w);
                }
            }
            placed_.push_back(saved);
        } else if (saved.aOwned) {
            placed_.push_back(saved);
        }
        // Indents: subtitles 20, sub-texts 30, borrowed controls at least 30.
        const QString name = w->objectName();
        QMargins m = w->contentsMargins();
        if (name.contains(QLatin1String("hlblWizardSubtitle"))) {
            m.setLeft(20);
            m.setRight(20);
        } else if (name.contains(QLatin1String("hlblWizardSubSub"))) {
            m.setLeft(30);
            m.setRight(30);
        } else if (!ownLabel && !saved.aOwned && m.left() < 30) {
            m.setLeft(30);
            m.setRight(30);
        }
        w->setContentsMargins(m);
        w->setParent(scrollContent_);
        if (name == QLatin1String("pnltvOnlineTree")) w->setFixedHeight(250);
        scrollLayout_->addWidget(w);
        w->show();
        // A wheel turned to scroll the page must not change a value the pointer passes over.
        if (!saved.aOwned && !ownLabel) {
            QList<QWidget*> valued = w->findChildren<QWidget*>();
            valued.prepend(w);
            for (QWidget* child : valued)
                if (qobject_cast<QAbstractSpinBox*>(child) || qobject_cast<QComboBox*>(child) ||
                    qobject_cast<QAbstractSlider*>(child)) {
                    child->installEventFilter(this);
                    wheelGuarded_.emplace_back(child);
                }
        }
    }
    return true;
}

void TSetupWizard::btnNextAssistentClick() {
    pnlPleaseWait->raise();
    pnlPleaseWait->show();
    struct HideAtEnd {
        QWidget* w;
        ~HideAtEnd() { w->hide(); }
    } hideAtEnd{pnlPleaseWait};
    hideWizardTexts();
    const int card = ActiveCard();
    const int last = cpWizard->count() - 1;
    if (card >= last) {
        PlaceWizardControls({});
        finish();
        return;
    }
    if (card == 2 && RefreshEraseMethodLabels) RefreshEraseMethodLabels();
    PlaceWizardControls(buildStep(WizardSteps()[card]));
    moveToolsTo(card + 1);
    cpWizard->setCurrentIndex(card + 1);
    if (card + 1 == last) btnNextAssistent->setText(kFinish);
    raise();
}

void TSetupWizard::btnCancelWizardClick() {
    if (ActiveCard() == 2 && RefreshEraseMethodLabels) RefreshEraseMethodLabels();
    CloseSetupWizard();
}

void TSetupWizard::CloseSetupWizard() {
    PlaceWizardControls({});
    hideWizardTexts();
    finish();
}

void TSetupWizard::finish() {
    lower();
    sbWizard->hide();
    moveToolsTo(0);
    btnNextAssistent->setText(kNext);
    cpWizard->setCurrentIndex(0);
    pnlExample->hide();
    hide();
    const bool was = active_;
    active_ = false;
    if (was && ActiveChanged) ActiveChanged(false);
}

bool TSetupWizard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    const bool guarded = event->type() == QEvent::Wheel && watched != sbWizard->viewport() &&
                         std::any_of(wheelGuarded_.begin(), wheelGuarded_.end(),
                                     [watched](const QPointer<QWidget>& w) { return w.data() == watched; });
    // A focused control takes the wheel: the user chose it.
    if (guarded && static_cast<QWidget*>(watched)->hasFocus()) return false;
    if ((watched == sbWizard->viewport() || guarded) && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = sbWizard->verticalScrollBar();
        const int step = bar->singleStep();
        bar->setValue(bar->value() + (wheel->angleDelta().y() > 0 ? -step : step));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vx::app
