#include "base/ui/theme_adaptor.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTextDocument>
#include <QToolTip>
#include <functional>

#include "base/ui/style_manager.h"

namespace vx::ui {
namespace {

using SC = TStyleColor;
using SF = TStyleFont;

QColor sc(SC role) {
    return TStyleManager::ActiveStyle().Color(role);
}
QColor sf(SF role) {
    return TStyleManager::ActiveStyle().FontColor(role);
}
QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}
QString gradient(const QColor& from, const QColor& to) {
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
        .arg(css(from), css(to));
}

// A form is adapted in two passes: the kinds and the form's sheet first, the palettes after. The
// style-sheet style keeps the palette a control had when it was polished and puts it back when
// the control is polished again (as a new sheet does to every control of the form): roles set
// before the sheet would fall back to those of the previous style.
bool gSetPalettes = true;

// Sets roles for the active and inactive states; disabled colours stay the style's.
void setRoles(QWidget* w, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles,
              bool fillBackground = false) {
    if (!gSetPalettes) return;
    QPalette pal = w->palette();
    for (const auto& [role, color] : roles) {
        pal.setColor(QPalette::Active, role, color);
        pal.setColor(QPalette::Inactive, role, color);
    }
    w->setPalette(pal);
    if (fillBackground) w->setAutoFillBackground(true);
}

// The widget's own style sheet stays first; the adapted part follows and is replaced each time.
// Only for the widgets adapted one by one (menus, which are windows of their own, and the stylers
// called for a single widget): a form's controls share one sheet on the form.
void setAdaptedSheet(QWidget* w, const QString& adapted) {
    const char* const key = "vxOwnStyleSheet";
    QVariant own = w->property(key);
    if (!own.isValid()) {
        own = w->styleSheet();
        w->setProperty(key, own);
    }
    const QString base = own.toString();
    const QString sheet = base.isEmpty() ? adapted : base + QLatin1Char('\n') + adapted;
    // Setting a sheet polishes the widget and all below it again, even when nothing changed.
    if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
}

// The kind a control of a form is adapted as, read by the selectors of the form's sheet. A sheet of
// its own on each control would give each its own style object, polished again whenever the
// control moves, and made the first show of a window with many controls slow.
const char* const kKind = "vxAdapt";

// The form's sheet selects its controls by kind: `Type[vxAdapt="kind"]`.
QString of(const char* type, const char* kind) {
    return QStringLiteral("%1[%2=\"%3\"]").arg(QLatin1String(type), QLatin1String(kKind), QLatin1String(kind));
}

QString buttonRuleSheet(const QString& selector) {
    return QStringLiteral(
               "%1 { background-color: %2; border: 1px solid %3; color: %4; padding: 3px 8px; }\n"
               "%1:hover { background-color: %5; border-color: %5; color: %6; }\n"
               "%1:pressed { background-color: %7; color: %8; }\n"
               "%1:checked { background-color: %9; border-color: %7; color: %10; }\n"
               "%1:checked:hover { border-color: %9; }\n"
               "%1:disabled { background-color: %11; color: %12; }")
        .arg(selector, css(sc(SC::scButtonNormal)), css(sc(SC::scBorder)),
             css(sf(SF::sfButtonTextNormal)), css(sc(SC::scButtonHot)),
             css(sf(SF::sfButtonTextHot)), css(sc(SC::scButtonPressed)),
             css(sf(SF::sfButtonTextPressed)), css(sc(SC::scButtonFocused)))
        .arg(css(sf(SF::sfButtonTextFocused)), css(sc(SC::scButtonDisabled)),
             css(sf(SF::sfButtonTextDisabled))) +
           // The button with the keyboard is marked; the form's rules hide the style's.
           QStringLiteral("\n%1:focus { border: 2px solid %2; }")
               .arg(selector, css(sf(SF::sfTextLabelHot)));
}

QString pagerSheet(const QString& pager, const QString& tab) {
    return QStringLiteral("%9::pane { border: 1px solid %1; background: %2; }\n"
                          "%10 { background: %3; color: %4; padding: 4px 10px; "
                          "border: 1px solid %1; }\n"
                          "%10:selected { background: %5; color: %4; }\n"
                          "%10:hover { background: %6; color: %7; }\n"
                          "%10:disabled { color: %8; }")
        .arg(css(sc(SC::scBorder)),
             gradient(sc(SC::scToolBarGradientBase), sc(SC::scToolBarGradientEnd)),
             css(sc(SC::scGenericBackground)), css(sf(SF::sfTabTextActiveNormal)),
             css(sc(SC::scToolBarGradientBase)), css(sc(SC::scButtonNormal)),
             css(sf(SF::sfTabTextActiveHot)), css(sf(SF::sfTabTextInactiveDisabled)), pager)
        .arg(tab);
}

QString toolBarSheet(const QString& bar, bool withButtons) {
    QString sheet = QStringLiteral("%1 { background: %2; border: 1px solid %3; }")
                        .arg(bar, gradient(sc(SC::scToolBarGradientBase), sc(SC::scToolBarGradientEnd)),
                             css(sc(SC::scPanel)));
    if (withButtons)
        sheet += QStringLiteral(
                     "\nQToolButton { background: %1; color: %2; border: 1px solid transparent; }\n"
                     "QToolButton:hover { background: %3; border-color: %4; }\n"
                     "QToolButton:pressed { background: %5; border-color: %4; }\n"
                     "QToolButton:checked { background: %6; border-color: %4; }")
                     .arg(css(sc(SC::scButtonNormal)), css(sf(SF::sfButtonTextNormal)),
                          css(sc(SC::scButtonHot)), css(sc(SC::scBorder)),
                          css(sc(SC::scButtonPressed)), css(sc(SC::scButtonFocused)));
    return sheet;
}

// The tab set keeps its own tones, apart from the style: light, or dark with tag 11. White on the
// accent of the selected tab reads at 5.5:1 (light) and 7:1 (dark); the mouse over the selected
// tab leaves it as it is, so its white text never lands on the light hover tone.
struct TabSetTones {
    QColor base, accent;
};
TabSetTones tabSetTones(bool dark) {
    return dark ? TabSetTones{QColor(0xC0, 0xC0, 0xC0), QColor(0x59, 0x59, 0x59)}
                : TabSetTones{QColor(0xEC, 0xF5, 0xFA), QColor(0x0A, 0x6E, 0xA8)};
}
QString tabSetSheet(const QString& bar, bool dark) {
    const TabSetTones t = tabSetTones(dark);
    return QStringLiteral("%1::tab { background: %2; color: #000000; "
                          "padding: 4px 10px; border: 1px solid %3; }\n"
                          "%1::tab:selected { background: %4; color: #FFFFFF; }\n"
                          "%1::tab:hover:!selected { background: %5; color: #000000; }")
        .arg(bar, css(t.base), css(t.base.darker(115)), css(t.accent), css(t.base.darker(108)));
}

// The text colour comes with the edit's palette: a colour in the sheet would also make the
// placeholder, drawn as that colour at half strength, too faint to read on a light ground.
QString editSheet(const QString& edit, bool alternative) {
    const QColor base = alternative ? sc(SC::scPanel) : sc(SC::scEdit);
    return (alternative ? QStringLiteral("%1 { background: %2; }").arg(edit, css(base))
                        : QStringLiteral("%1 { background: %2; border: 1px solid %3; }")
                              .arg(edit, css(base), css(sc(SC::scBorder)))) +
           // As with buttons: the form's rules hide the style's focus mark.
           QStringLiteral("\n%1:focus { border: 1px solid %2; }").arg(edit, css(sf(SF::sfTextLabelHot)));
}

QString splitterSheet(const QString& splitter, bool alternative) {
    const QColor handle = alternative ? sc(SC::scToolBarGradientEnd) : sc(SC::scSplitter);
    const QColor end = alternative ? sc(SC::scToolBarGradientBase) : sc(SC::scSplitter);
    return QStringLiteral("%1::handle { background: %2; }\n%1::handle:hover { background: %3; }")
        .arg(splitter, gradient(handle, end), css(sc(SC::scButtonHot)));
}

// The one sheet of a form: the rules of every kind, in the active style's colours.
QString formSheet() {
    QStringList parts;
    parts << buttonRuleSheet(of("QPushButton", "button")) << buttonRuleSheet(of("QToolButton", "button"))
          << pagerSheet(of("QTabWidget", "pager"), of("QTabWidget", "pager") + QStringLiteral(" > QTabBar::tab"))
          << toolBarSheet(of("QToolBar", "toolbar"), false)
          << QStringLiteral("%1 { background: %2; color: %3; }\n%1::title { color: %4; background: %5; }")
                 .arg(of("QGroupBox", "panel"),
                      gradient(sc(SC::scGenericGradientBase), sc(SC::scGenericGradientEnd)),
                      css(sf(SF::sfPanelTextNormal)), css(sf(SF::sfCaptionTextNormal)),
                      gradient(sc(SC::scToolBarGradientBase), sc(SC::scToolBarGradientEnd)))
          << QStringLiteral("%1 { border: 1px solid %2; }\n"
                            "%1::tab { background: %3; color: %4; }\n"
                            "%1::tab:selected { background: %5; color: %6; }\n"
                            "%1::tab:hover { background: %7; color: %8; }")
                 .arg(of("QToolBox", "nav"), css(sc(SC::scBorder)), css(sc(SC::scCategoryPanelGroup)),
                      css(sf(SF::sfCategoryPanelGroupHeaderNormal)), css(sc(SC::scButtonPressed)),
                      css(sf(SF::sfButtonTextPressed)), css(sc(SC::scButtonFocused)),
                      css(sf(SF::sfButtonTextHot)))
          << splitterSheet(of("QSplitter", "splitter"), false)
          << splitterSheet(of("QSplitter", "splitterAlt"), true)
          << QStringLiteral("%1 { background: %2; color: %3; border-top: 1px solid %4; }")
                 .arg(of("QStatusBar", "status"),
                      gradient(sc(SC::scToolBarGradientBase), sc(SC::scToolBarGradientEnd)),
                      css(sf(SF::sfCatgeoryButtonsNormal)), css(sc(SC::scBorder)))
          << editSheet(of("QLineEdit", "edit"), false) << editSheet(of("QLineEdit", "editAlt"), true)
          << tabSetSheet(of("QTabBar", "tabs"), false) << tabSetSheet(of("QTabBar", "tabsDark"), true);
    return parts.join(QLatin1Char('\n'));
}

// The controls whose kind changed since the form's sheet was last set: the selectors of a sheet
// are matched when a control is polished, so these are polished again.
using Marked = QList<QWidget*>;

void markKind(QWidget* w, const char* kind, Marked& changed) {
    if (w->property(kKind).toByteArray() == kind) return;
    w->setProperty(kKind, QByteArray(kind));
    changed << w;
}

void adaptGlowButton(QWidget* w, Marked& changed) {
    setRoles(w, {{QPalette::Button, sc(SC::scButtonNormal)},
                 {QPalette::ButtonText, sf(SF::sfButtonTextNormal)}});
    markKind(w, "button", changed);
}

void adaptPager(QTabWidget* w, Marked& changed) {
    setRoles(w, {{QPalette::Window, sc(SC::scToolBarGradientBase)},
                 {QPalette::WindowText, sf(SF::sfTabTextActiveNormal)}});
    markKind(w, "pager", changed);
}

void adaptToolBar(QToolBar* w) {
    setRoles(w, {{QPalette::Window, sc(SC::scToolBarGradientBase)},
                 {QPalette::WindowText, sf(SF::sfButtonTextNormal)},
                 {QPalette::ButtonText, sf(SF::sfButtonTextNormal)}});
}

void adaptLabel(QLabel* w, int tag) {
    setRoles(w, {{QPalette::WindowText, sf(SF::sfCaptionTextNormal)}});
    if (tag == TThemeAdaptor::TagAlternative)
        setRoles(w, {{QPalette::Link, sf(SF::sfButtonTextHot)},
                     {QPalette::LinkVisited, sf(SF::sfButtonTextHot)}});
}

void adaptCaptionedPanel(QGroupBox* w, Marked& changed) {
    setRoles(w,
             {{QPalette::Window, sc(SC::scGenericGradientBase)},
              {QPalette::WindowText, sf(SF::sfPanelTextNormal)}},
             true);
    markKind(w, "panel", changed);
}

void adaptStaticText(QWidget* w) {
    setRoles(w, {{QPalette::Text, sf(SF::sfPanelTextNormal)},
                 {QPalette::WindowText, sf(SF::sfPanelTextNormal)},
                 {QPalette::Base, sc(SC::scPanel)}});
}

void adaptMenu(QMenu* w) {
    setRoles(w, {{QPalette::Window, sc(SC::scPanel)},
                 {QPalette::WindowText, sf(SF::sfCaptionTextNormal)},
                 {QPalette::Highlight, sc(SC::scButtonHot)},
                 {QPalette::HighlightedText, sf(SF::sfButtonTextNormal)}});
    setAdaptedSheet(
        w, QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; }\n"
                          "QMenu::item:selected { background: %4; color: %5; "
                          "border: 1px solid %3; }")
               .arg(css(sc(SC::scPanel)), css(sf(SF::sfCaptionTextNormal)), css(sc(SC::scBorder)),
                    css(sc(SC::scButtonHot)), css(sf(SF::sfButtonTextNormal))));
}

void adaptNavBar(QToolBox* w, Marked& changed) {
    setRoles(w, {{QPalette::Window, sc(SC::scPanel)},
                 {QPalette::WindowText, sf(SF::sfButtonTextNormal)},
                 {QPalette::Button, sc(SC::scCategoryPanelGroup)},
                 {QPalette::ButtonText, sf(SF::sfCategoryPanelGroupHeaderNormal)}});
    markKind(w, "nav", changed);
}

void adaptSplitter(QSplitter* w, int tag, Marked& changed) {
    const bool alternative = tag == TThemeAdaptor::TagAlternative;
    setRoles(w, {{QPalette::Window, alternative ? sc(SC::scToolBarGradientEnd) : sc(SC::scSplitter)}});
    markKind(w, alternative ? "splitterAlt" : "splitter", changed);
}

void adaptStatusBar(QStatusBar* w, Marked& changed) {
    setRoles(w, {{QPalette::Window, sc(SC::scToolBarGradientBase)},
                 {QPalette::WindowText, sf(SF::sfCatgeoryButtonsNormal)}});
    markKind(w, "status", changed);
}

void adaptCheck(QWidget* w) {
    setRoles(w, {{QPalette::WindowText, sf(SF::sfCheckBoxTextNormal)}});
}

void adaptEdit(QLineEdit* w, int tag, Marked& changed) {
    const bool alternative = tag == TThemeAdaptor::TagAlternative;
    setRoles(w, {{QPalette::Text, sf(SF::sfEditBoxTextNormal)},
                 {QPalette::Base, alternative ? sc(SC::scPanel) : sc(SC::scEdit)}});
    markKind(w, alternative ? "editAlt" : "edit", changed);
}

void adaptTabSet(QTabBar* w, int tag, Marked& changed) {
    const bool dark = tag == TThemeAdaptor::TagAlternative;
    const TabSetTones t = tabSetTones(dark);
    setRoles(w, {{QPalette::Window, t.base},
                 {QPalette::Button, t.base},
                 {QPalette::Highlight, t.accent},
                 {QPalette::WindowText, Qt::black},
                 {QPalette::HighlightedText, Qt::white}});
    markKind(w, dark ? "tabsDark" : "tabs", changed);
}

// The track bar has two fixed looks of its own: a blue office one, and a black one with tag 11.
void adaptTrackBar(QSlider* w, int tag) {
    if (tag == TThemeAdaptor::TagAlternative)
        setRoles(w, {{QPalette::Highlight, QColor(0x44, 0x44, 0x44)},
                     {QPalette::Button, QColor(0x26, 0x26, 0x26)},
                     {QPalette::WindowText, sf(SF::sfButtonTextNormal)}});
    else
        setRoles(w, {{QPalette::Highlight, QColor(0x2B, 0x57, 0x9A)},
                     {QPalette::Button, QColor(0xDA, 0xE6, 0xF3)}});
}

void adaptListBox(QWidget* w) {
    setRoles(w,
             {{QPalette::Text, sf(SF::sfListItemTextNormal)}, {QPalette::Base, sc(SC::scListBox)}});
}

// The first row that matches the widget's kind applies; false when none does.
bool adaptByKind(QWidget* w, Marked& changed) {
    const int tag = TThemeAdaptor::Tag(w);
    if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w)) {
        adaptGlowButton(w, changed);
    } else if (auto* pager = qobject_cast<QTabWidget*>(w)) {
        adaptPager(pager, changed);
    } else if (auto* bar = qobject_cast<QToolBar*>(w)) {
        adaptToolBar(bar);
        markKind(bar, "toolbar", changed);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        adaptLabel(label, tag);
    } else if (qobject_cast<QGroupBox*>(w) && tag == TThemeAdaptor::TagAlternative) {
        adaptCaptionedPanel(static_cast<QGroupBox*>(w), changed);
    } else if (qobject_cast<QTextBrowser*>(w)) {
        adaptStaticText(w);
    } else if (auto* menu = qobject_cast<QMenu*>(w)) {
        adaptMenu(menu);
    } else if (auto* nav = qobject_cast<QToolBox*>(w)) {
        adaptNavBar(nav, changed);
    } else if (auto* splitter = qobject_cast<QSplitter*>(w)) {
        adaptSplitter(splitter, tag, changed);
    } else if (auto* status = qobject_cast<QStatusBar*>(w)) {
        adaptStatusBar(status, changed);
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        adaptCheck(w);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        adaptEdit(edit, tag, changed);
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        adaptTabSet(tabs, tag, changed);
    } else if (auto* slider = qobject_cast<QSlider*>(w)) {
        adaptTrackBar(slider, tag);
    } else if (qobject_cast<QListView*>(w)) {
        adaptListBox(w);
    } else {
        return false;
    }
    return true;
}

// A nested dialog or main window is a form of its own; a menu belongs to the form that holds it.
bool isOwnForm(const QWidget* w) {
    return w->isWindow() && !qobject_cast<const QMenu*>(w);
}

void adaptChildren(QWidget* parent, Marked& changed) {
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || isOwnForm(w)) continue;
        const bool inner = w->objectName().startsWith(QLatin1String("qt_"));
        if (!inner && !TThemeAdaptor::IsExcludedFromTheming(w)) adaptByKind(w, changed);
        adaptChildren(w, changed);
    }
}

// The form of a control: the nearest window above it that is not a menu.
QWidget* formOf(QWidget* w) {
    while (w->parentWidget() && !isOwnForm(w)) w = w->parentWidget();
    return w;
}

// Rich-text links take the application's link colour when the text is read, not when it is drawn.
void rereadLinks(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        const QString text = label->text();
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (!rich || !text.contains(QLatin1String("<a "), Qt::CaseInsensitive)) continue;
        label->clear();
        label->setText(text);
    }
}

// Puts the form's sheet in force; controls whose kind changed under an unchanged sheet are
// polished again by hand (a sheet set anew polishes every control of the form anyway).
void applyFormSheet(QWidget* form, const Marked& changed) {
    const char* const key = "vxOwnStyleSheet";
    QVariant own = form->property(key);
    if (!own.isValid()) {
        own = form->styleSheet();
        form->setProperty(key, own);
    }
    const QString base = own.toString();
    const QString adapted = formSheet();
    const QString sheet = base.isEmpty() ? adapted : base + QLatin1Char('\n') + adapted;
    if (form->styleSheet() != sheet) {
        form->setStyleSheet(sheet);
        return;
    }
    for (QWidget* w : changed) {
        if (!w->testAttribute(Qt::WA_WState_Polished)) continue;
        w->style()->unpolish(w);
        w->style()->polish(w);
        w->update();
    }
}

}  // namespace

QColor TThemeAdaptor::GetNormalTextColor() {
    return sf(SF::sfPanelTextNormal);
}
QColor TThemeAdaptor::GetLabelTextColor() {
    return sf(SF::sfCaptionTextNormal);
}
QColor TThemeAdaptor::GetHotTextColor() {
    return sf(SF::sfTextLabelHot);
}
QColor TThemeAdaptor::GetPanelColor() {
    return sc(SC::scPanel);
}
QColor TThemeAdaptor::GetGridCaptionFontColor() {
    return sf(SF::sfGridItemFixedNormal);
}
QColor TThemeAdaptor::GetGridCaptionColor() {
    return sc(SC::scButtonDisabled);
}

int TThemeAdaptor::Tag(const QObject* object) {
    return object ? object->property("tag").toInt() : 0;
}

bool TThemeAdaptor::IsExcludedFromTheming(const QObject* object) {
    return object &&
           (Tag(object) == TagKeepOut ||
            object->objectName().endsWith(QLatin1String("_notheming"), Qt::CaseInsensitive));
}

void TThemeAdaptor::AdaptFormToCurrentTheme(QWidget* form) {
    if (!form) return;
    Marked changed;
    gSetPalettes = false;
    adaptChildren(form, changed);
    gSetPalettes = true;
    applyFormSheet(form, changed);
    adaptChildren(form, changed);
    // A label's rich text takes its link colour from the application palette when the text is
    // read, not when it is drawn: links read under the previous style keep that style's colour
    // (the default blue on a dark ground) until the text is read again.
    rereadLinks(form);
}

void TThemeAdaptor::AdaptNewControls(QWidget* root) {
    if (!root) return;
    QWidget* form = formOf(root);
    Marked changed;
    const bool own = !isOwnForm(root) && !root->objectName().startsWith(QLatin1String("qt_")) &&
                     !IsExcludedFromTheming(root);
    for (const bool palettes : {false, true}) {
        gSetPalettes = palettes;
        if (own) adaptByKind(root, changed);
        adaptChildren(root, changed);
        if (!palettes) applyFormSheet(form, changed);
    }
    rereadLinks(root);
}

void TThemeAdaptor::AdaptAdvAlertWindow(QWidget* alertWindow) {
    if (!alertWindow) return;
    if (alertWindow->objectName().isEmpty()) alertWindow->setObjectName(QStringLiteral("vxAlert"));
    setRoles(alertWindow,
             {{QPalette::Window, sc(SC::scGenericGradientBase)},
              {QPalette::WindowText, sf(SF::sfPanelTextNormal)}},
             true);
    setAdaptedSheet(
        alertWindow,
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; color: %4; }\n"
                       "QPushButton, QToolButton { background: transparent; color: %4; }\n"
                       "QPushButton:hover, QToolButton:hover { background: %5; }\n"
                       "QPushButton:pressed, QToolButton:pressed { background: %6; }")
            .arg(alertWindow->objectName(),
                 gradient(sc(SC::scGenericGradientBase), sc(SC::scGenericGradientEnd)),
                 css(sc(SC::scBorder)), css(sf(SF::sfPanelTextNormal)), css(sc(SC::scButtonHot)),
                 css(sc(SC::scButtonPressed))));
}

void TThemeAdaptor::AdaptAdvOfficeHint() {
    QPalette pal = QToolTip::palette();
    pal.setColor(QPalette::ToolTipBase, sc(SC::scGenericGradientBase));
    pal.setColor(QPalette::ToolTipText, sf(SF::sfPanelTextNormal));
    QToolTip::setPalette(pal);
}

void TThemeAdaptor::AdaptAdvOfficePage(QTabWidget* pager, int index) {
    if (!pager || index < 0 || index >= pager->count()) return;
    pager->tabBar()->setTabTextColor(index, sf(SF::sfTabTextActiveNormal));
}

void TThemeAdaptor::AdaptAdvToolBarOfficeStyler(QToolBar* toolBar) {
    if (!toolBar) return;
    adaptToolBar(toolBar);
    setAdaptedSheet(toolBar, toolBarSheet(QStringLiteral("QToolBar"), true));
}

void TThemeAdaptor::AdaptAdvOfficePagerOfficeStylerToCurrentTheme(QTabWidget* pager) {
    if (!pager) return;
    Marked unused;
    adaptPager(pager, unused);
    setAdaptedSheet(pager, pagerSheet(QStringLiteral("QTabWidget"), QStringLiteral("QTabBar::tab")));
}

}  // namespace vx::ui
