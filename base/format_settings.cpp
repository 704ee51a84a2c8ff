#include "base/format_settings.h"

#include <QMutex>
#include <QMutexLocker>

namespace vx::base {
namespace {

void fillNames(TFormatSettings& s, const QLocale& locale) {
    s.ShortMonthNames.clear();
    s.LongMonthNames.clear();
    s.ShortDayNames.clear();
    s.LongDayNames.clear();
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames << locale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames << locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;  // Qt counts Monday as 1 and Sunday as 7
        s.ShortDayNames << locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames << locale.dayName(qtDay, QLocale::LongFormat);
    }
}

// The first character of a pattern that is neither a letter nor a blank nor a quote.
QChar firstSeparator(const QString& pattern, QChar fallback) {
    for (QChar c : pattern)
        if (!c.isLetter() && c != QLatin1Char(' ') && c != QLatin1Char('\'')) return c;
    return fallback;
}

}  // namespace

QString FormatFromQtPattern(const QString& qtPattern) {
    QString out;
    const qsizetype n = qtPattern.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = qtPattern[i];
        qsizetype run = 1;
        while (i + run < n && qtPattern[i + run] == c) ++run;
        const QString repeated(run, c);
        switch (c.unicode()) {
        case 'd':
            out += QString(run, QLatin1Char('d'));
            break;
        case 'M':
            out += QString(run, QLatin1Char('m'));
            break;
        case 'y':
            out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'h':
        case 'H':
            out += run >= 2 ? QStringLiteral("hh") : QStringLiteral("h");
            break;
        case 'm':
            out += run >= 2 ? QStringLiteral("nn") : QStringLiteral("n");
            break;
        case 's':
            out += run >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
            break;
        case 'z':
            out += run >= 2 ? QStringLiteral("zzz") : QStringLiteral("z");
            break;
        case 'A':
        case 'a':
            if (i + 1 < n && (qtPattern[i + 1] == QLatin1Char('P') ||
                              qtPattern[i + 1] == QLatin1Char('p'))) {
                out += QStringLiteral("ampm");
                run = 2;
            } else {
                out += repeated;
            }
            break;
        case 't':  // time zone: not part of these texts
            while (!out.isEmpty() && out.back() == QLatin1Char(' ')) out.chop(1);
            break;
        case '\'': {
            const qsizetype end = qtPattern.indexOf(QLatin1Char('\''), i + 1);
            const QString literal =
                end < 0 ? qtPattern.mid(i + 1) : qtPattern.mid(i + 1, end - i - 1);
            if (literal.isEmpty() && end == i + 1)
                out += QStringLiteral("\"'\"");  // '' is one apostrophe
            else
                out += QLatin1Char('"') + literal + QLatin1Char('"');
            run = end < 0 ? n - i : end - i + 1;
            break;
        }
        default:
            out += repeated;
        }
        i += run;
    }
    return out;
}

TFormatSettings FormatSettingsFromLocale(const QLocale& locale) {
    TFormatSettings s;
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString longTime = locale.timeFormat(QLocale::LongFormat);
    s.DateSeparator = firstSeparator(shortDate, QLatin1Char('/'));
    s.TimeSeparator = firstSeparator(longTime, QLatin1Char(':'));
    s.DecimalSeparator = locale.decimalPoint().isEmpty() ? QLatin1Char('.')
                                                         : locale.decimalPoint().at(0);
    s.ThousandSeparator = locale.groupSeparator().isEmpty() ? QLatin1Char(',')
                                                            : locale.groupSeparator().at(0);
    s.ShortDateFormat = FormatFromQtPattern(shortDate);
    if (!s.ShortDateFormat.contains(QStringLiteral("yyyy")))
        s.ShortDateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    s.LongDateFormat = FormatFromQtPattern(locale.dateFormat(QLocale::LongFormat));
    s.ShortTimeFormat = FormatFromQtPattern(locale.timeFormat(QLocale::ShortFormat));
    s.LongTimeFormat = FormatFromQtPattern(longTime);
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    fillNames(s, locale);
    return s;
}

const TFormatSettings& GermanFormatSettings() {
    static const TFormatSettings german = [] {
        TFormatSettings s;  // the defaults are German; the names come from the German locale
        fillNames(s, QLocale(QLocale::German, QLocale::Germany));
        return s;
    }();
    return german;
}

TFormatSettings DefaultFormatSettings() {
    // Built once per default locale: byte sizes and dates are formatted in long lists.
    static QMutex mutex;
    static QLocale cachedLocale = QLocale::c();
    static TFormatSettings cached;
    static bool filled = false;
    const QLocale current;
    QMutexLocker lock(&mutex);
    if (!filled || current != cachedLocale) {
        cached = FormatSettingsFromLocale(current);
        cachedLocale = current;
        filled = true;
    }
    return cached;
}

}  // namespace vx::base
