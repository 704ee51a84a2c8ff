#pragma once
// TDateTime: the class library's date-time double, as stored in the suite's records and settings:
// whole days since 1899-12-30 plus the time of day as the fraction, in local wall-clock time. A
// negative value counts its whole days backwards from that day, while its fraction still is the
// time of day (-1.25 is 1899-12-29 06:00). Formatting and parsing use the class library's tokens
// ("dd/mm/yy hh:nn:ss"); "/" and ":" stand for the separators of the settings given.
#include "base/format_settings.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace vx::base {

using TDateTime = double;

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr double HoursPerDay = 24;
constexpr double MinsPerDay = 24 * 60;
constexpr double SecsPerDay = 24 * 60 * 60;
constexpr qint64 MSecsPerDay = 24LL * 60 * 60 * 1000;

// Years 1 to 9999; a day that does not exist fails (False, or EConvertError).
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result);
TDateTime EncodeDate(int Year, int Month, int Day);
// 0..23, 0..59, 0..59, 0..999; also exactly 24:00:00.000.
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Result);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec,
                       TDateTime& Result);
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec);

// The parts of a value rounded to the millisecond.
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec);
void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Min,
                    int& Sec, int& MSec);
int DayOfWeek(TDateTime Value);  // 1 Sunday .. 7 Saturday
TDateTime DateOf(TDateTime Value);  // midnight of the day
TDateTime TimeOf(TDateTime Value);  // the time of day alone (0 <= result < 1)
bool IsSameDay(TDateTime A, TDateTime B);

TDateTime Now();
TDateTime Date();  // today, midnight
TDateTime Time();  // the time of day now

// Calendar arithmetic that is right across the negative range too.
TDateTime IncMonth(TDateTime Value, int NumberOfMonths = 1);  // day clamped to the month's end
TDateTime IncMilliSecond(TDateTime Value, qint64 NumberOfMilliSeconds);
TDateTime IncSecond(TDateTime Value, qint64 NumberOfSeconds);
TDateTime IncMinute(TDateTime Value, qint64 NumberOfMinutes);
TDateTime IncHour(TDateTime Value, qint64 NumberOfHours);
TDateTime IncDay(TDateTime Value, qint64 NumberOfDays);
qint64 MilliSecondsBetween(TDateTime A, TDateTime B);  // never negative
int DaysBetween(TDateTime A, TDateTime B);              // whole days, never negative
int CompareDateTime(TDateTime A, TDateTime B);          // to the millisecond: -1, 0, 1

// Local wall-clock time both ways. An invalid QDateTime gives 0; a value outside years 1 to
// 9999 gives an invalid QDateTime.
QDateTime DateTimeToQDateTime(TDateTime Value);
TDateTime QDateTimeToDateTime(const QDateTime& Value);
TDateTime UnixToDateTime(qint64 SecondsSinceEpoch);  // as local time
qint64 DateTimeToUnix(TDateTime Value);

// DOS date and time (date in the high word, time in the low word, two-second steps; years 1980
// to 2107), as FAT entries and file searches give them.
bool TryFileDateToDateTime(quint32 FileDate, TDateTime& Result);
TDateTime FileDateToDateTime(quint32 FileDate);  // EConvertError for an impossible date
// 0 for a moment outside 1980..2107.
quint32 DateTimeToFileDate(TDateTime Value);

// Tokens: d dd ddd dddd ddddd (short date) dddddd (long date), m mm mmm mmmm (minutes right
// after an hour token), yy yyyy, h hh, n nn, s ss, z zzz, t (short time) tt (long time),
// c (short date and, unless midnight, long time), am/pm a/p ampm (12-hour clock), / and :
// (the separators), text in '' or "" as it stands, any other character as it stands.
QString FormatDateTime(const QString& Format, TDateTime Value,
                       const TFormatSettings& Settings = DefaultFormatSettings());
QString DateTimeToStr(TDateTime Value, const TFormatSettings& Settings = DefaultFormatSettings());
QString DateToStr(TDateTime Value, const TFormatSettings& Settings = DefaultFormatSettings());
QString TimeToStr(TDateTime Value, const TFormatSettings& Settings = DefaultFormatSettings());

// Reads a date and/or time the way the class library reads a user's text: numbers in the order
// of ShortDateFormat between DateSeparator (two numbers: this year), a two-digit year by the
// century window, then optionally hours:minutes[:seconds[.milliseconds]] and am/pm. Blanks
// around the parts are allowed; anything left over fails.
bool TryStrToDateTime(const QString& Text, TDateTime& Result,
                      const TFormatSettings& Settings = DefaultFormatSettings());
bool TryStrToDate(const QString& Text, TDateTime& Result,
                  const TFormatSettings& Settings = DefaultFormatSettings());
bool TryStrToTime(const QString& Text, TDateTime& Result,
                  const TFormatSettings& Settings = DefaultFormatSettings());
TDateTime StrToDateTime(const QString& Text,
                        const TFormatSettings& Settings = DefaultFormatSettings());  // EConvertError
TDateTime StrToDateTimeDef(const QString& Text, TDateTime Default,
                           const TFormatSettings& Settings = DefaultFormatSettings());

// Reads a text written with exactly this format (the tokens of FormatDateTime; names are
// matched without case). Without date tokens the date is 1899-12-30 (value 0 + time).
bool TryParseDateTime(const QString& Text, const QString& Format, TDateTime& Result,
                      const TFormatSettings& Settings = DefaultFormatSettings());

}  // namespace vx::base
