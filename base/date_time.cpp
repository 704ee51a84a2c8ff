#include "base/date_time.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <cstdlib>

namespace vx::base {
namespace {

const qint64 kJulianOfDayZero = QDate(1899, 12, 30).toJulianDay();

// A value as whole days since 1899-12-30 and milliseconds into that day.
struct Stamp {
    qint64 days = 0;
    qint64 msec = 0;
};

Stamp toStamp(TDateTime value) {
    // Far beyond the years 1..9999 (about 3 million days) a value means nothing; keep the
    // arithmetic defined.
    if (!std::isfinite(value) || std::fabs(value) > 1e8) value = 0;
    const qint64 total = std::llround(value * double(MSecsPerDay));
    return {total / MSecsPerDay, std::llabs(total) % MSecsPerDay};
}

// Milliseconds on a straight line (negative values count backwards in days only).
qint64 toLinear(TDateTime value) {
    const Stamp s = toStamp(value);
    return s.days * MSecsPerDay + s.msec;
}

TDateTime fromStamp(qint64 days, qint64 msec) {
    const double time = double(msec) / double(MSecsPerDay);
    return days >= 0 ? double(days) + time : double(days) - time;
}

TDateTime fromLinear(qint64 linear) {
    qint64 days = linear / MSecsPerDay;
    qint64 msec = linear % MSecsPerDay;
    if (msec < 0) {
        msec += MSecsPerDay;
        --days;
    }
    return fromStamp(days, msec);
}

QDate dateOfStamp(const Stamp& s) { return QDate::fromJulianDay(kJulianOfDayZero + s.days); }

QString number(int value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

bool startsWithNoCase(const QString& text, qsizetype pos, const QString& what) {
    return !what.isEmpty() && text.mid(pos, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

int expandTwoDigitYear(int year, const TFormatSettings& settings) {
    const int window = settings.TwoDigitYearCenturyWindow;
    int current = QDate::currentDate().year() - window;
    year += current / 100 * 100;
    if (window > 0 && year < current) year += 100;
    return year;
}

// --- formatting ---

void formatInto(QString& out, const QString& format, const Stamp& s, const TFormatSettings& fs,
                int depth);

void appendFormat(QString& out, const QString& format, const Stamp& s, const TFormatSettings& fs,
                  int depth) {
    if (depth < 3) formatInto(out, format, s, fs, depth + 1);
}

// Whether an am/pm token follows before the next hour token.
bool twelveHourClockAhead(const QString& format, qsizetype pos) {
    QChar quote;
    for (qsizetype i = pos; i < format.size(); ++i) {
        const QChar c = format[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c.toUpper() == QLatin1Char('H')) return false;
        if (startsWithNoCase(format, i, QStringLiteral("am/pm")) ||
            startsWithNoCase(format, i, QStringLiteral("a/p")) ||
            startsWithNoCase(format, i, QStringLiteral("ampm")))
            return true;
    }
    return false;
}

void formatInto(QString& out, const QString& format, const Stamp& s, const TFormatSettings& fs,
                int depth) {
    const QDate date = dateOfStamp(s);
    const int hour = int(s.msec / 3600000);
    const int minute = int(s.msec / 60000 % 60);
    const int second = int(s.msec / 1000 % 60);
    const int msec = int(s.msec % 1000);
    QChar lastToken;
    qsizetype i = 0;
    const qsizetype n = format.size();
    auto runOf = [&](QChar c) {
        qsizetype count = 1;
        while (i + count < n && format[i + count] == c) ++count;
        return count;
    };
    while (i < n) {
        const QChar c = format[i];
        QChar token = c.toUpper();
        if (token.unicode() >= 'A' && token.unicode() <= 'Z') {
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H')) token = QLatin1Char('N');
            lastToken = token;
        }
        switch (token.unicode()) {
        case 'Y': {
            const qsizetype count = runOf(c);
            out += count <= 2 ? number(date.year() % 100, 2) : number(date.year(), 4);
            i += count;
            continue;
        }
        case 'M': {
            const qsizetype count = runOf(c);
            if (count <= 2)
                out += number(date.month(), int(count));
            else if (count == 3)
                out += fs.ShortMonthNames.value(date.month() - 1);
            else
                out += fs.LongMonthNames.value(date.month() - 1);
            i += count;
            continue;
        }
        case 'D': {
            const qsizetype count = runOf(c);
            const int dow = date.dayOfWeek() % 7;  // 0 Sunday
            if (count <= 2)
                out += number(date.day(), int(count));
            else if (count == 3)
                out += fs.ShortDayNames.value(dow);
            else if (count == 4)
                out += fs.LongDayNames.value(dow);
            else if (count == 5)
                appendFormat(out, fs.ShortDateFormat, s, fs, depth);
            else
                appendFormat(out, fs.LongDateFormat, s, fs, depth);
            i += count;
            continue;
        }
        case 'H': {
            const qsizetype count = runOf(c);
            int h = hour;
            if (twelveHourClockAhead(format, i + count)) {
                h %= 12;
                if (h == 0) h = 12;
            }
            out += number(h, count >= 2 ? 2 : 1);
            i += count;
            continue;
        }
        case 'N': {
            const qsizetype count = runOf(c);
            out += number(minute, count >= 2 ? 2 : 1);
            i += count;
            continue;
        }
        case 'S': {
            const qsizetype count = runOf(c);
            out += number(second, count >= 2 ? 2 : 1);
            i += count;
            continue;
        }
        case 'Z': {
            const qsizetype count = runOf(c);
            out += number(msec, count >= 3 ? 3 : int(count));
            i += count;
            continue;
        }
        case 'T': {
            const qsizetype count = runOf(c);
            appendFormat(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, s, fs, depth);
            i += count;
            continue;
        }
        case 'C': {
            appendFormat(out, fs.ShortDateFormat, s, fs, depth);
            if (s.msec != 0) {
                out += QLatin1Char(' ');
                appendFormat(out, fs.LongTimeFormat, s, fs, depth);
            }
            ++i;
            continue;
        }
        case 'A': {
            const bool pm = hour >= 12;
            if (startsWithNoCase(format, i, QStringLiteral("am/pm"))) {
                const QString part = format.mid(i + (pm ? 3 : 0), 2);
                out += part;
                i += 5;
            } else if (startsWithNoCase(format, i, QStringLiteral("a/p"))) {
                out += format[i + (pm ? 2 : 0)];
                i += 3;
            } else if (startsWithNoCase(format, i, QStringLiteral("ampm"))) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        default:
            break;
        }
        if (c == QLatin1Char('/')) {
            out += fs.DateSeparator;
        } else if (c == QLatin1Char(':')) {
            out += fs.TimeSeparator;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(c, i + 1);
            out += end < 0 ? format.mid(i + 1) : format.mid(i + 1, end - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        } else {
            out += c;
        }
        ++i;
    }
}

// --- lenient parsing ---

struct Scanner {
    const QString& text;
    qsizetype pos = 0;

    void blanks() {
        while (pos < text.size() && text[pos] == QLatin1Char(' ')) ++pos;
    }
    bool atEnd() {
        blanks();
        return pos >= text.size();
    }
    // Up to four digits; the number of digits read (0: none).
    int number(int& value) {
        blanks();
        int digits = 0;
        value = 0;
        while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128 &&
               digits < 4) {
            value = value * 10 + (text[pos].unicode() - '0');
            ++pos;
            ++digits;
        }
        return digits;
    }
    bool character(QChar c) {
        blanks();
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
};

enum class DateOrder { MDY, DMY, YMD };

DateOrder dateOrder(const QString& shortDateFormat) {
    for (QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case 'Y':
            return DateOrder::YMD;
        case 'M':
            return DateOrder::MDY;
        case 'D':
            return DateOrder::DMY;
        default:
            break;
        }
    }
    return DateOrder::MDY;
}

bool scanDate(Scanner& sc, TDateTime& result, const TFormatSettings& fs) {
    int n1 = 0, n2 = 0, n3 = 0;
    const int l1 = sc.number(n1);
    if (l1 == 0 || !sc.character(fs.DateSeparator)) return false;
    const int l2 = sc.number(n2);
    if (l2 == 0) return false;
    const DateOrder order = dateOrder(fs.ShortDateFormat);
    int year = 0, month = 0, day = 0, yearDigits = 4;
    if (sc.character(fs.DateSeparator)) {
        const int l3 = sc.number(n3);
        if (l3 == 0) return false;
        switch (order) {
        case DateOrder::MDY:
            month = n1, day = n2, year = n3, yearDigits = l3;
            break;
        case DateOrder::DMY:
            day = n1, month = n2, year = n3, yearDigits = l3;
            break;
        case DateOrder::YMD:
            year = n1, month = n2, day = n3, yearDigits = l1;
            break;
        }
        if (yearDigits <= 2) year = expandTwoDigitYear(year, fs);
    } else {
        year = QDate::currentDate().year();
        if (order == DateOrder::DMY)
            day = n1, month = n2;
        else
            month = n1, day = n2;
    }
    return TryEncodeDate(year, month, day, result);
}

bool scanTime(Scanner& sc, TDateTime& result, const TFormatSettings& fs) {
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (sc.number(hour) == 0) return false;
    if (!sc.character(fs.TimeSeparator)) return false;
    if (sc.number(minute) == 0) return false;
    if (sc.character(fs.TimeSeparator)) {
        if (sc.number(second) == 0) return false;
        if (sc.character(fs.DecimalSeparator) || sc.character(QLatin1Char('.'))) {
            const qsizetype start = sc.pos;
            if (sc.number(msec) == 0) return false;
            const qsizetype digits = sc.pos - start;
            for (qsizetype d = digits; d < 3; ++d) msec *= 10;
        }
    }
    sc.blanks();
    const qsizetype before = sc.pos;
    int ampm = -1;
    for (const auto& [am, pm] : {std::pair{fs.TimeAMString, fs.TimePMString},
                                 std::pair{QStringLiteral("AM"), QStringLiteral("PM")},
                                 std::pair{QStringLiteral("A"), QStringLiteral("P")}}) {
        if (ampm >= 0) break;
        if (startsWithNoCase(sc.text, before, am)) {
            ampm = 0;
            sc.pos += am.size();
        } else if (startsWithNoCase(sc.text, before, pm)) {
            ampm = 1;
            sc.pos += pm.size();
        }
    }
    if (ampm >= 0) {
        if (hour == 0 || hour > 12) return false;
        if (hour == 12) hour = 0;
        if (ampm == 1) hour += 12;
    }
    return TryEncodeTime(hour, minute, second, msec, result);
}

// --- strict parsing ---

bool matchName(const QString& text, qsizetype& pos, const QStringList& names, int& index) {
    int best = -1;
    for (int k = 0; k < names.size(); ++k)
        if (startsWithNoCase(text, pos, names[k]) &&
            (best < 0 || names[k].size() > names[best].size()))
            best = k;
    if (best < 0) return false;
    pos += names[best].size();
    index = best;
    return true;
}

bool readDigits(const QString& text, qsizetype& pos, int minDigits, int maxDigits, int& value) {
    int digits = 0;
    value = 0;
    while (pos < text.size() && digits < maxDigits && text[pos].unicode() >= '0' &&
           text[pos].unicode() <= '9') {
        value = value * 10 + (text[pos].unicode() - '0');
        ++pos;
        ++digits;
    }
    return digits >= minDigits;
}

}  // namespace

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result) {
    if (Year < 1 || Year > 9999 || !QDate::isValid(Year, Month, Day)) return false;
    Result = double(QDate(Year, Month, Day).toJulianDay() - kJulianOfDayZero);
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
    TDateTime result = 0;
    if (!TryEncodeDate(Year, Month, Day, result))
        throw EConvertError("Invalid argument to date encode");
    return result;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Result) {
    const bool midnightEnd = Hour == 24 && Min == 0 && Sec == 0 && MSec == 0;
    if (!midnightEnd && (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 ||
                         MSec < 0 || MSec > 999))
        return false;
    Result = double(((qint64(Hour) * 60 + Min) * 60 + Sec) * 1000 + MSec) / double(MSecsPerDay);
    return true;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    TDateTime result = 0;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, result))
        throw EConvertError("Invalid argument to time encode");
    return result;
}

bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec,
                       TDateTime& Result) {
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(Year, Month, Day, date) || !TryEncodeTime(Hour, Min, Sec, MSec, time))
        return false;
    Result = fromLinear(toLinear(date) + std::llround(time * double(MSecsPerDay)));
    return true;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec) {
    TDateTime result = 0;
    if (!TryEncodeDateTime(Year, Month, Day, Hour, Min, Sec, MSec, result))
        throw EConvertError("Invalid argument to date encode");
    return result;
}

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
    const QDate date = dateOfStamp(toStamp(Value));
    Year = date.year();
    Month = date.month();
    Day = date.day();
}

void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec) {
    const Stamp s = toStamp(Value);
    Hour = int(s.msec / 3600000);
    Min = int(s.msec / 60000 % 60);
    Sec = int(s.msec / 1000 % 60);
    MSec = int(s.msec % 1000);
}

void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Min,
                    int& Sec, int& MSec) {
    DecodeDate(Value, Year, Month, Day);
    DecodeTime(Value, Hour, Min, Sec, MSec);
}

int DayOfWeek(TDateTime Value) { return dateOfStamp(toStamp(Value)).dayOfWeek() % 7 + 1; }

TDateTime DateOf(TDateTime Value) { return double(toStamp(Value).days); }

TDateTime TimeOf(TDateTime Value) { return double(toStamp(Value).msec) / double(MSecsPerDay); }

bool IsSameDay(TDateTime A, TDateTime B) { return toStamp(A).days == toStamp(B).days; }

TDateTime Now() { return QDateTimeToDateTime(QDateTime::currentDateTime()); }

TDateTime Date() { return DateOf(Now()); }

TDateTime Time() { return TimeOf(Now()); }

TDateTime IncMonth(TDateTime Value, int NumberOfMonths) {
    const Stamp s = toStamp(Value);
    const QDate date = dateOfStamp(s);
    const qint64 months = qint64(date.year()) * 12 + (date.month() - 1) + NumberOfMonths;
    const int year = int(months / 12);
    const int month = int(months % 12) + 1;
    const int day = std::min(date.day(), QDate(year, month, 1).daysInMonth());
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError("Invalid argument to date encode");
    return fromStamp(qint64(result), s.msec);
}

TDateTime IncMilliSecond(TDateTime Value, qint64 NumberOfMilliSeconds) {
    return fromLinear(toLinear(Value) + NumberOfMilliSeconds);
}
TDateTime IncSecond(TDateTime Value, qint64 n) { return IncMilliSecond(Value, n * 1000); }
TDateTime IncMinute(TDateTime Value, qint64 n) { return IncMilliSecond(Value, n * 60000); }
TDateTime IncHour(TDateTime Value, qint64 n) { return IncMilliSecond(Value, n * 3600000); }
TDateTime IncDay(TDateTime Value, qint64 n) { return IncMilliSecond(Value, n * MSecsPerDay); }

qint64 MilliSecondsBetween(TDateTime A, TDateTime B) { return std::llabs(toLinear(A) - toLinear(B)); }

int DaysBetween(TDateTime A, TDateTime B) { return int(MilliSecondsBetween(A, B) / MSecsPerDay); }

int CompareDateTime(TDateTime A, TDateTime B) {
    const qint64 a = toLinear(A), b = toLinear(B);
    return a < b ? -1 : (a > b ? 1 : 0);
}

QDateTime DateTimeToQDateTime(TDateTime Value) {
    if (!std::isfinite(Value)) return {};
    const Stamp s = toStamp(Value);
    const QDate date = dateOfStamp(s);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(s.msec)));
}

TDateTime QDateTimeToDateTime(const QDateTime& Value) {
    if (!Value.isValid()) return 0;
    const QDateTime local = Value.toLocalTime();
    const qint64 days = local.date().toJulianDay() - kJulianOfDayZero;
    return fromStamp(days, local.time().msecsSinceStartOfDay());
}

TDateTime UnixToDateTime(qint64 SecondsSinceEpoch) {
    return QDateTimeToDateTime(QDateTime::fromSecsSinceEpoch(SecondsSinceEpoch));
}

qint64 DateTimeToUnix(TDateTime Value) {
    const QDateTime dt = DateTimeToQDateTime(Value);
    return dt.isValid() ? dt.toSecsSinceEpoch() : 0;
}

bool TryFileDateToDateTime(quint32 FileDate, TDateTime& Result) {
    const int date = int(FileDate >> 16), time = int(FileDate & 0xFFFF);
    return TryEncodeDateTime((date >> 9) + 1980, (date >> 5) & 15, date & 31, time >> 11,
                             (time >> 5) & 63, (time & 31) * 2, 0, Result);
}

TDateTime FileDateToDateTime(quint32 FileDate) {
    TDateTime result = 0;
    if (!TryFileDateToDateTime(FileDate, result))
        throw EConvertError("Invalid DOS date and time");
    return result;
}

quint32 DateTimeToFileDate(TDateTime Value) {
    int year, month, day, hour, min, sec, msec;
    DecodeDateTime(Value, year, month, day, hour, min, sec, msec);
    if (year < 1980 || year > 2107) return 0;
    return quint32(((year - 1980) << 9) | (month << 5) | day) << 16 |
           quint32((hour << 11) | (min << 5) | (sec >> 1));
}

QString FormatDateTime(const QString& Format, TDateTime Value, const TFormatSettings& Settings) {
    QString out;
    const Stamp s = toStamp(std::isfinite(Value) ? Value : 0);
    formatInto(out, Format.isEmpty() ? QStringLiteral("c") : Format, s, Settings, 0);
    return out;
}

QString DateTimeToStr(TDateTime Value, const TFormatSettings& Settings) {
    return FormatDateTime(QStringLiteral("c"), Value, Settings);
}

QString DateToStr(TDateTime Value, const TFormatSettings& Settings) {
    return FormatDateTime(QStringLiteral("ddddd"), Value, Settings);
}

QString TimeToStr(TDateTime Value, const TFormatSettings& Settings) {
    return FormatDateTime(QStringLiteral("tt"), Value, Settings);
}

bool TryStrToDate(const QString& Text, TDateTime& Result, const TFormatSettings& Settings) {
    Scanner sc{Text};
    TDateTime date = 0;
    if (!scanDate(sc, date, Settings) || !sc.atEnd()) return false;
    Result = date;
    return true;
}

bool TryStrToTime(const QString& Text, TDateTime& Result, const TFormatSettings& Settings) {
    Scanner sc{Text};
    TDateTime time = 0;
    if (!scanTime(sc, time, Settings) || !sc.atEnd()) return false;
    Result = time;
    return true;
}

bool TryStrToDateTime(const QString& Text, TDateTime& Result, const TFormatSettings& Settings) {
    Scanner sc{Text};
    TDateTime date = 0, time = 0;
    if (scanDate(sc, date, Settings)) {
        if (sc.atEnd() || (scanTime(sc, time, Settings) && sc.atEnd())) {
            Result = fromLinear(toLinear(date) + std::llround(time * double(MSecsPerDay)));
            return true;
        }
    }
    return TryStrToTime(Text, Result, Settings);
}

TDateTime StrToDateTime(const QString& Text, const TFormatSettings& Settings) {
    TDateTime result = 0;
    if (!TryStrToDateTime(Text, result, Settings))
        throw EConvertError(("'" + Text + "' is not a valid date and time").toStdString());
    return result;
}

TDateTime StrToDateTimeDef(const QString& Text, TDateTime Default,
                           const TFormatSettings& Settings) {
    TDateTime result = 0;
    return TryStrToDateTime(Text, result, Settings) ? result : Default;
}

bool TryParseDateTime(const QString& Text, const QString& Format, TDateTime& Result,
                      const TFormatSettings& Settings) {
    int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0, msec = 0;
    int ampm = -1;
    bool haveDate = false;
    qsizetype pos = 0;
    qsizetype i = 0;
    const qsizetype n = Format.size();
    QChar lastToken;
    while (i < n) {
        const QChar c = Format[i];
        QChar token = c.toUpper();
        qsizetype count = 1;
        while (i + count < n && Format[i + count] == c) ++count;
        if (token.unicode() >= 'A' && token.unicode() <= 'Z') {
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H')) token = QLatin1Char('N');
            if (token != QLatin1Char('A')) lastToken = token;
        }
        int index = 0;
        switch (token.unicode()) {
        case 'Y':
            haveDate = true;
            if (count <= 2) {
                if (!readDigits(Text, pos, 2, 2, year)) return false;
                year = expandTwoDigitYear(year, Settings);
            } else if (!readDigits(Text, pos, 1, 4, year)) {
                return false;
            }
            i += count;
            continue;
        case 'M':
            haveDate = true;
            if (count <= 2) {
                if (!readDigits(Text, pos, 1, 2, month)) return false;
            } else {
                if (!matchName(Text, pos,
                               count == 3 ? Settings.ShortMonthNames : Settings.LongMonthNames,
                               index))
                    return false;
                month = index + 1;
            }
            i += count;
            continue;
        case 'D':
            if (count <= 2) {
                haveDate = true;
                if (!readDigits(Text, pos, 1, 2, day)) return false;
            } else if (count <= 4) {
                if (!matchName(Text, pos,
                               count == 3 ? Settings.ShortDayNames : Settings.LongDayNames, index))
                    return false;
            } else {
                return false;  // nested formats are not read back
            }
            i += count;
            continue;
        case 'H':
            if (!readDigits(Text, pos, 1, 2, hour)) return false;
            i += count;
            continue;
        case 'N':
            if (!readDigits(Text, pos, 1, 2, minute)) return false;
            i += count;
            continue;
        case 'S':
            if (!readDigits(Text, pos, 1, 2, second)) return false;
            i += count;
            continue;
        case 'Z':
            if (!readDigits(Text, pos, 1, 3, msec)) return false;
            i += count;
            continue;
        case 'A':
            if (startsWithNoCase(Format, i, QStringLiteral("am/pm")) ||
                startsWithNoCase(Format, i, QStringLiteral("a/p")) ||
                startsWithNoCase(Format, i, QStringLiteral("ampm"))) {
                const bool word = startsWithNoCase(Format, i, QStringLiteral("ampm"));
                const bool full = startsWithNoCase(Format, i, QStringLiteral("am/pm"));
                const QString am = word ? Settings.TimeAMString : (full ? "am" : "a");
                const QString pm = word ? Settings.TimePMString : (full ? "pm" : "p");
                if (startsWithNoCase(Text, pos, am)) {
                    ampm = 0;
                    pos += am.size();
                } else if (startsWithNoCase(Text, pos, pm)) {
                    ampm = 1;
                    pos += pm.size();
                } else {
                    return false;
                }
                i += word ? 4 : (full ? 5 : 3);
                continue;
            }
            break;
        default:
            break;
        }
        QString literal;
        if (c == QLatin1Char('/')) {
            literal = Settings.DateSeparator;
        } else if (c == QLatin1Char(':')) {
            literal = Settings.TimeSeparator;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = Format.indexOf(c, i + 1);
            literal = end < 0 ? Format.mid(i + 1) : Format.mid(i + 1, end - i - 1);
            i = end < 0 ? n : end;
        } else {
            literal = c;
        }
        if (Text.mid(pos, literal.size()) != literal) return false;
        pos += literal.size();
        ++i;
    }
    if (pos != Text.size()) return false;
    if (ampm >= 0) {
        if (hour == 0 || hour > 12) return false;
        if (hour == 12) hour = 0;
        if (ampm == 1) hour += 12;
    }
    TDateTime date = 0, time = 0;
    if (haveDate) {
        if (year < 0) year = QDate::currentDate().year();
        if (month < 0) month = 1;
        if (day < 0) day = 1;
        if (!TryEncodeDate(year, month, day, date)) return false;
    }
    if (!TryEncodeTime(hour, minute, second, msec, time)) return false;
    Result = fromLinear(toLinear(date) + std::llround(time * double(MSecsPerDay)));
    return true;
}

}  // namespace vx::base
