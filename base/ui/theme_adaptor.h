#pragma once
// Brings the colours of our widgets in line with the active visual style: every colour is read
// from the style's colour roles at the moment of the call (TStyleManager::ActiveStyle), nothing is
// cached. Two markers steer it: a widget whose dynamic property "tag" is 99, or whose object name
// ends with "_notheming" in any case (form names spell it either way, e.g. `aopMain_noTheming`),
// is left alone; tag 11 gives a widget its alternative colours (and a group box, the suite's
// captioned panel, is adapted only with tag 11). Qt's own inner parts of composite widgets (object
// names beginning "qt_") are never touched.
//
// Kinds, in the order they are tested (the first match applies):
//   QPushButton, QToolButton        glow button: the button-state rule
//   QTabWidget                      office pager and its styler
//   QToolBar                        tool-bar styler
//   QLabel                          HTML label (tag 11: link colour)
//   QGroupBox (tag 11 only)         captioned panel
//   QTextBrowser                    static HTML text
//   QMenu                           menu styler
//   QToolBox                        navigation bar
//   QSplitter                       splitter (tag 11: gradient colours)
//   QStatusBar                      status-bar styler
//   QCheckBox, QRadioButton         office check box and radio button
//   QLineEdit                       edit (tag 11: panel colour, border kept)
//   QTabBar (on its own)            tab set with fixed tones (tag 11: dark tones)
//   QSlider                         track bar (tag 11: dark look)
//   QListView                       HTML list box
#include <QColor>

class QObject;
class QTabWidget;
class QToolBar;
class QWidget;

namespace vx::ui {

class TThemeAdaptor {
  public:
    static constexpr int TagKeepOut = 99;
    static constexpr int TagAlternative = 11;

    static QColor GetNormalTextColor();       // sfPanelTextNormal
    static QColor GetLabelTextColor();        // sfCaptionTextNormal
    static QColor GetHotTextColor();          // sfTextLabelHot
    static QColor GetPanelColor();            // scPanel
    static QColor GetGridCaptionFontColor();  // sfGridItemFixedNormal
    static QColor GetGridCaptionColor();      // scButtonDisabled

    // Every widget of the form (not those of nested dialogs or main windows). A null form is
    // ignored. The controls get the style's colours in their palettes and one sheet on the form
    // draws them by kind (dynamic property "vxAdapt"); only menus keep a sheet of their own.
    static void AdaptFormToCurrentTheme(QWidget* form);
    // Controls added to an adapted form later (root and every widget below it), in the style the
    // form already shows; the rest of the form is not walked again.
    static void AdaptNewControls(QWidget* root);
    // The toast window of the tray.
    static void AdaptAdvAlertWindow(QWidget* alertWindow);
    // Tool tips of the whole program.
    static void AdaptAdvOfficeHint();
    // The tab of one page of a pager.
    static void AdaptAdvOfficePage(QTabWidget* pager, int index);
    static void AdaptAdvToolBarOfficeStyler(QToolBar* toolBar);
    static void AdaptAdvOfficePagerOfficeStylerToCurrentTheme(QTabWidget* pager);

    // The widget's "tag" property (0 when it has none).
    static int Tag(const QObject* object);
    // Tag 99 or a name ending with "_notheming": no styler may restyle it.
    static bool IsExcludedFromTheming(const QObject* object);
};

}  // namespace vx::ui
