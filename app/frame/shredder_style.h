#pragma once
// The colour schemes of the main window: each visual style maps to one of four schemes, and a
// scheme gives the fixed colours of the controls that the style itself does not reach (the level
// buttons, the statistics bars, link colours, the tab borders by page level, the indicators).
#include <QColor>
#include <QString>

class QObject;

namespace vx::app {

enum TShredderStyle : quint8 { sstyleW10Dark, sstyleAuric, sstyleW10Blue, sstyleW10ClearDay };

// False for a name outside the table (the scheme then stays as it is).
bool StyleNameToShredderStyle(const QString& Name, TShredderStyle& Style);

struct TSchemeColors {
    QColor Levels[3];        // level buttons: low, medium, high
    QColor Bars[3];          // severity bars of the statistics
    QColor SeverityFont[3];  // "minderschwer", "mittelschwer", "schwer"
    QColor SwitchOn, SwitchOff;
    QColor Separator;  // "#spacercolor#" of the HTML texts
    QColor Link;
    QColor Indicator;       // outer circle of the activity indicators
    QColor FilterLabel;     // filter label of the scanner result grid
    QColor ParameterColor;  // quarantine-days parameter
    bool ParameterFontWhite = true;
    QString ButtonImages;  // "vilButtonsWhite" or "vilButtonsBlue"
};
TSchemeColors SchemeColors(TShredderStyle Style);

// The tab border of a page by its level (RookieExpertProGen).
QColor TabBorderColor(int Level);

// The explanatory text of the status panel with the scheme's separator colour.
QString StatusInfoText(TShredderStyle Style);

// The second form styler: never a component whose name ends with "_notheming" (this exact case)
// or whose tag is 99.
bool AdvFormStyler1ApplyStyle(const QObject* Component);

}  // namespace vx::app
