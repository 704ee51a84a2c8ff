#include "app/frame/shredder_style.h"

#include <QObject>
#include <QVariant>

namespace vx::app {

namespace {

constexpr QRgb kSetA[3] = {0xBFD9C4, 0xAAD7E1, 0xE2B0A9};
constexpr QRgb kSetB[3] = {0xA0E21A, 0x1BA1E2, 0xFF7D7D};
constexpr QRgb kSetC[3] = {0xC4FFC4, 0xA8DCF4, 0xFFACAC};

void fill(QColor (&out)[3], const QRgb (&set)[3]) {
    for (int i = 0; i < 3; ++i) out[i] = QColor(set[i]);
}

}  // namespace

bool StyleNameToShredderStyle(const QString& Name, TShredderStyle& Style) {
    if (Name == QLatin1String("Windows10 Dark") || Name == QLatin1String("Aqua Graphite") ||
        Name == QLatin1String("Windows10 BlackPearl") || Name == QLatin1String("Windows10 Blue Whale"))
        Style = sstyleW10Dark;
    else if (Name == QLatin1String("Auric"))
        Style = sstyleAuric;
    else if (Name == QLatin1String("Windows10 Blue"))
        Style = sstyleW10Blue;
    else if (Name == QLatin1String("Windows10 Clear Day") || Name == QLatin1String("Coral"))
        Style = sstyleW10ClearDay;
    else
        return false;
    return true;
}

TSchemeColors SchemeColors(TShredderStyle Style) {
    TSchemeColors c;
    const bool dark = Style == sstyleW10Dark || Style == sstyleAuric;
    fill(c.Levels, dark ? kSetA : kSetC);
    fill(c.Bars, dark ? kSetA : kSetC);
    fill(c.SeverityFont, dark ? kSetA : Style == sstyleW10Blue ? kSetC : kSetB);
    switch (Style) {
    case sstyleW10Dark:
    case sstyleAuric:
        c.SwitchOn = QColor(0xCCCCCC), c.SwitchOff = QColor(0x555555);
        c.Indicator = QColor(0x444444);
        break;
    case sstyleW10Blue:
        c.SwitchOn = QColor(0x0C70C8), c.SwitchOff = QColor(0xB8D5EF);
        c.Indicator = QColor(0x0C70C8);
        break;
    case sstyleW10ClearDay:
        c.SwitchOn = QColor(0x96D4FB), c.SwitchOff = QColor(0xB8DCF3);
        c.Indicator = QColor(0x8BCDF6);
        break;
    }
    c.Separator = QColor(Style == sstyleAuric         ? 0xFFDFAF
                         : Style == sstyleW10ClearDay ? 0x89CCF6
                                                      : 0xFFF1A4);
    switch (Style) {
    case sstyleW10Dark: c.Link = QColor(0xFF0000); break;
    case sstyleAuric: c.Link = QColor(0x00FFFF); break;
    case sstyleW10Blue: c.Link = QColor(0x80FFFF); break;
    case sstyleW10ClearDay: c.Link = QColor(0x0588F3); break;
    }
    c.FilterLabel = QColor(dark ? kSetA[2] : kSetC[2]);
    c.ParameterColor = QColor(Style == sstyleW10ClearDay ? 0x0588F3 : 0x80FFFF);
    c.ParameterFontWhite = Style != sstyleW10ClearDay;
    c.ButtonImages = Style == sstyleW10ClearDay ? QStringLiteral("vilButtonsBlue")
                                                : QStringLiteral("vilButtonsWhite");
    return c;
}

QColor TabBorderColor(int Level) {
    switch (Level) {
    case 0: return QColor(0x59BE00);
    case 1: return QColor(0xE4943A);
    case 2: return QColor(0xBE0059);
    default: return QColor(0x6FC3EC);
    }
}

QString StatusInfoText(TShredderStyle Style) {
    QString text = QStringLiteral(
        "<HR width=\"\" height=\"2\" lightcolor=\"#spacercolor#\" shadowcolor=\"#spacercolor#\">"
        "<i>Sie können die jeweilige Funktion durch <b>Linksklick</b> an- und ausschalten. "
        "Aktives <b>Radar</b> zeigt, dass die Funktion <u>aktiv</u> ist.</i>");
    return text.replace(QLatin1String("#spacercolor#"), SchemeColors(Style).Separator.name().toUpper());
}

bool AdvFormStyler1ApplyStyle(const QObject* Component) {
    if (!Component) return false;
    if (Component->objectName().endsWith(QLatin1String("_notheming"), Qt::CaseSensitive))
        return false;
    return Component->property("tag").toInt() != 99;
}

}  // namespace vx::app
