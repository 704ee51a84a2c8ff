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

// Sets roles for the active and inactive states; disabled colours stay the style's.
void setRoles(QWidget* w, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles,
              bool fillBackground = false) {
    QPalette pal = w->palette();
    for (const auto& [role, color] : roles) {
        pal.setColor(QPalette::Active, role, color);
        pal.setColor(QPalette::Inactive, role, color);
    }
    w->setPalette(pal);
    if (fillBackground) w->setAutoFillBackground(true);
}

// The widget's own style sheet stays first; the adapted part follows and is replaced each time.
void setAdaptedSheet(QWidget* w, const QString& adapted) {
    const char* const key = "vxOwnStyleSheet";
    QVariant own = w->property(key);
    if (!own.isValid()) {
        own = w->styleSheet();
        w->setProperty(key, own);
    }
    const QString base = own.toString();
    w->setStyleSheet(base.isEmpty() ? adapted : base + QLatin1Char('\n') + adapted);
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
           // The button with the keyboard is marked; the widget's own rules hide the style's.
           QStringLiteral("\n%1:focus { border: 2px solid %2; }")
               .arg(selector, css(sf(SF::sfTextLabelHot)));
}

void adaptGlowButton(QWidget* w) {
    setRoles(w, {{QPalette::Button, sc(SC::scButtonNormal)},
                 {QPalette::ButtonText, sf(SF::sfButtonTextNormal)}});
    setAdaptedSheet(w,
                    buttonRuleSheet(qobject_cast<QToolButton*>(w) ? QStringLiteral("QToolButton")
                                                                  : QStringLiteral("QPushButton")));
}

void adaptPager(QTabWidget* w) {
    setRoles(w, {{QPalette::Window, sc(SC::scToolBarGradientBase)},
                 {QPalette::WindowText, sf(SF::sfTabTextActiveNormal)}});
    setAdaptedSheet(
        w, QStringLiteral("QTabWidget::pane { border: 1px solid %1; background: %2; }\n"
                          "QTabBar::tab { background: %3; color: %4; padding: 4px 10px; "
                          "border: 1px solid %1; }\n"
                          "QTabBar::tab:selected { background: %5; color: %4; }\n"
                          "QTabBar::tab:hover { background: %6; color: %7; }\n"
                          "QTabBar::tab:disabled { color: %8; }")
               .arg(css(sc(SC::scBorder)),
                    gradient(sc(SC::scToolBarGradientBase), sc(SC::scToolBarGradientEnd)),
                    css(sc(SC::scGenericBackground)), css(sf(SF::sfTabTextActiveNormal)),
                    css(sc(SC::scToolBarGradientBase)), css(sc(SC::scButtonNormal)),
                    css(sf(SF::sfTabTextActiveHot)), css(sf(SF::sfTabTextInactiveDisabled))));
}

void adaptToolBar(QToolBar* w) {
    setRoles(w, {{QPalette::Window, sc(SC::scToolBarGradientBase)},
                 {QPalette::WindowText, sf(SF::sfButtonTextNormal)},
                 {QPalette::ButtonText, sf(SF::sfButtonTextNormal)}});
    setAdaptedSheet(
        w,
        QStringLiteral("QToolBar { background: %1; border: 1px solid %2; }\n"
                       "QToolButton { background: %3; color: %4; border: 1px solid transparent; }\n"
                       "QToolButton:hover { background: %5; border-color: %6; }\n"
                       "QToolButton:pressed { background: %7; border-color: %6; }\n"
                       "QToolButton:checked { background: %8; border-color: %6; }")
            .arg(gradient(sc(SC::scToolBarGradientBase), sc(SC::scToolBarGradientEnd)),
                 css(sc(SC::scPanel)), css(sc(SC::scButtonNormal)), css(sf(SF::sfButtonTextNormal)),
                 css(sc(SC::scButtonHot)), css(sc(SC::scBorder)), css(sc(SC::scButtonPressed)),
                 css(sc(SC::scButtonFocused))));
}

void adaptLabel(QLabel* w, int tag) {
    setRoles(w, {{QPalette::WindowText, sf(SF::sfCaptionTextNormal)}});
    if (tag == TThemeAdaptor::TagAlternative)
        setRoles(w, {{QPalette::Link, sf(SF::sfButtonTextHot)},
                     {QPalette::LinkVisited, sf(SF::sfButtonTextHot)}});
}

void adaptCaptionedPanel(QGroupBox* w) {
    setRoles(w,
             {{QPalette::Window, sc(SC::scGenericGradientBase)},
              {QPalette::WindowText, sf(SF::sfPanelTextNormal)}},
             true);
    setAdaptedSheet(
        w, QStringLiteral("QGroupBox { background: %1; color: %2; }\n"
                          "QGroupBox::title { color: %3; background: %4; }")
               .arg(gradient(sc(SC::scGenericGradientBase), sc(SC::scGenericGradientEnd)),
                    css(sf(SF::sfPanelTextNormal)), css(sf(SF::sfCaptionTextNormal)),
                    gradient(sc(SC::scToolBarGradientBase), sc(SC::scToolBarGradientEnd))));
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

void adaptNavBar(QToolBox* w) {
    setRoles(w, {{QPalette::Window, sc(SC::scPanel)},
                 {QPalette::WindowText, sf(SF::sfButtonTextNormal)},
                 {QPalette::Button, sc(SC::scCategoryPanelGroup)},
                 {QPalette::ButtonText, sf(SF::sfCategoryPanelGroupHeaderNormal)}});
    setAdaptedSheet(w, QStringLiteral("QToolBox { border: 1px solid %1; }\n"
                                      "QToolBox::tab { background: %2; color: %3; }\n"
                                      "QToolBox::tab:selected { background: %4; color: %5; }\n"
                                      "QToolBox::tab:hover { background: %6; color: %7; }")
                           .arg(css(sc(SC::scBorder)), css(sc(SC::scCategoryPanelGroup)),
                                css(sf(SF::sfCategoryPanelGroupHeaderNormal)),
                                css(sc(SC::scButtonPressed)), css(sf(SF::sfButtonTextPressed)),
                                css(sc(SC::scButtonFocused)), css(sf(SF::sfButtonTextHot))));
}

void adaptSplitter(QSplitter* w, int tag) {
    const bool alternative = tag == TThemeAdaptor::TagAlternative;
    const QColor handle = alternative ? sc(SC::scToolBarGradientEnd) : sc(SC::scSplitter);
    const QColor end = alternative ? sc(SC::scToolBarGradientBase) : sc(SC::scSplitter);
    setRoles(w, {{QPalette::Window, handle}});
    setAdaptedSheet(w, QStringLiteral("QSplitter::handle { background: %1; }\n"
                                      "QSplitter::handle:hover { background: %2; }")
                           .arg(gradient(handle, end), css(sc(SC::scButtonHot))));
}

void adaptStatusBar(QStatusBar* w) {
    setRoles(w, {{QPalette::Window, sc(SC::scToolBarGradientBase)},
                 {QPalette::WindowText, sf(SF::sfCatgeoryButtonsNormal)}});
    setAdaptedSheet(w,
                    QStringLiteral("QStatusBar { background: %1; color: %2; "
                                   "border-top: 1px solid %3; }")
                        .arg(gradient(sc(SC::scToolBarGradientBase), sc(SC::scToolBarGradientEnd)),
                             css(sf(SF::sfCatgeoryButtonsNormal)), css(sc(SC::scBorder))));
}

void adaptCheck(QWidget* w) {
    setRoles(w, {{QPalette::WindowText, sf(SF::sfCheckBoxTextNormal)}});
}

void adaptEdit(QLineEdit* w, int tag) {
    const bool alternative = tag == TThemeAdaptor::TagAlternative;
    const QColor base = alternative ? sc(SC::scPanel) : sc(SC::scEdit);
    setRoles(w, {{QPalette::Text, sf(SF::sfEditBoxTextNormal)}, {QPalette::Base, base}});
    setAdaptedSheet(w, alternative ? QStringLiteral("QLineEdit { background: %1; color: %2; }")
                                         .arg(css(base), css(sf(SF::sfEditBoxTextNormal)))
                                   : QStringLiteral("QLineEdit { background: %1; color: %2; "
                                                    "border: 1px solid %3; }")
                                         .arg(css(base), css(sf(SF::sfEditBoxTextNormal)),
                                              css(sc(SC::scBorder))) +
                           // As with buttons: the edit's own rules hide the style's focus mark.
                           QStringLiteral("\nQLineEdit:focus { border: 1px solid %1; }")
                               .arg(css(sf(SF::sfTextLabelHot))));
}

// The tab set keeps its own tones, apart from the style: light, or dark with tag 11.
void adaptTabSet(QTabBar* w, int tag) {
    const bool dark = tag == TThemeAdaptor::TagAlternative;
    const QColor base = dark ? QColor(0xC0, 0xC0, 0xC0) : QColor(0xEC, 0xF5, 0xFA);
    const QColor accent = dark ? QColor(0x80, 0x80, 0x80) : QColor(0x1B, 0xA1, 0xE2);
    setRoles(w, {{QPalette::Window, base},
                 {QPalette::Button, base},
                 {QPalette::Highlight, accent},
                 {QPalette::WindowText, Qt::black},
                 {QPalette::HighlightedText, Qt::white}});
    setAdaptedSheet(w,
                    QStringLiteral("QTabBar::tab { background: %1; color: #000000; "
                                   "padding: 4px 10px; border: 1px solid %2; }\n"
                                   "QTabBar::tab:selected { background: %3; color: #FFFFFF; }\n"
                                   "QTabBar::tab:hover { background: %4; }")
                        .arg(css(base), css(base.darker(115)), css(accent), css(base.darker(108))));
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
bool adaptByKind(QWidget* w) {
    const int tag = TThemeAdaptor::Tag(w);
    if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w)) {
        adaptGlowButton(w);
    } else if (auto* pager = qobject_cast<QTabWidget*>(w)) {
        adaptPager(pager);
    } else if (auto* bar = qobject_cast<QToolBar*>(w)) {
        adaptToolBar(bar);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        adaptLabel(label, tag);
    } else if (qobject_cast<QGroupBox*>(w) && tag == TThemeAdaptor::TagAlternative) {
        adaptCaptionedPanel(static_cast<QGroupBox*>(w));
    } else if (qobject_cast<QTextBrowser*>(w)) {
        adaptStaticText(w);
    } else if (auto* menu = qobject_cast<QMenu*>(w)) {
        adaptMenu(menu);
    } else if (auto* nav = qobject_cast<QToolBox*>(w)) {
        adaptNavBar(nav);
    } else if (auto* splitter = qobject_cast<QSplitter*>(w)) {
        adaptSplitter(splitter, tag);
    } else if (auto* status = qobject_cast<QStatusBar*>(w)) {
        adaptStatusBar(status);
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        adaptCheck(w);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        adaptEdit(edit, tag);
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        adaptTabSet(tabs, tag);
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

void adaptChildren(QWidget* parent) {
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || isOwnForm(w)) continue;
        const bool inner = w->objectName().startsWith(QLatin1String("qt_"));
        if (!inner && !TThemeAdaptor::IsExcludedFromTheming(w)) adaptByKind(w);
        adaptChildren(w);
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
    adaptChildren(form);
    // A label's rich text takes its link colour from the application palette when the text is
    // read, not when it is drawn: links read under the previous style keep that style's colour
    // (the default blue on a dark ground) until the text is read again.
    for (QLabel* label : form->findChildren<QLabel*>()) {
        const QString text = label->text();
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (!rich || !text.contains(QLatin1String("<a "), Qt::CaseInsensitive)) continue;
        label->clear();
        label->setText(text);
    }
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
    if (toolBar) adaptToolBar(toolBar);
}

void TThemeAdaptor::AdaptAdvOfficePagerOfficeStylerToCurrentTheme(QTabWidget* pager) {
    if (pager) adaptPager(pager);
}

}  // namespace vx::ui
