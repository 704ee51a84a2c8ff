#pragma once
// Regional settings for texts of dates, times and numbers in the token language of the class
// library the programs were written against ("dd.mm.yyyy", "hh:nn:ss"), taken from a QLocale.
#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace vx::base {

struct TFormatSettings {
    QChar DateSeparator = QLatin1Char('.');
    QChar TimeSeparator = QLatin1Char(':');
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    QString ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d. mmmm yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QStringList ShortMonthNames;  // 12 names, January first
    QStringList LongMonthNames;
    QStringList ShortDayNames;    // 7 names, Sunday first
    QStringList LongDayNames;
    int TwoDigitYearCenturyWindow = 50;
};

// Settings of a locale. Years in the short date format always get four digits, so a date
// written and read back keeps its century.
TFormatSettings FormatSettingsFromLocale(const QLocale& locale);

// The German settings (what a German system shows: 16.12.2026 14:20:56, decimal comma).
const TFormatSettings& GermanFormatSettings();

// The settings of the program's default locale (QLocale()), which follows the user's locale
// unless the program set another default.
TFormatSettings DefaultFormatSettings();

// A date or time format of Qt's pattern language in the class library's tokens.
QString FormatFromQtPattern(const QString& qtPattern);

}  // namespace vx::base
