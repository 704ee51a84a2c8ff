#include "base/date_time.h"

#include <QDate>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace vx::base;

namespace {

TFormatSettings englishUs() { return FormatSettingsFromLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }

}  // namespace

TEST(DateTime, KnownValuesEncodeAndDecode) {
    struct Case {
        int y, mo, d, h, mi, s, ms;
        double value;
    };
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},
        {1900, 1, 1, 0, 0, 0, 0, 2.0},
        {1899, 12, 29, 6, 0, 0, 0, -1.25},
        {1899, 12, 28, 18, 0, 0, 0, -2.75},
        {2026, 12, 16, 14, 20, 56, 0, 46372.59787037037},
        {1980, 1, 1, 12, 0, 0, 0, 29221.5},
        {9999, 12, 31, 23, 59, 59, 999, 2958465.99999998843},
        {1, 1, 1, 0, 0, 0, 0, -693593.0},
    };
    for (const Case& c : cases) {
        const TDateTime v = EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
        EXPECT_NEAR(v, c.value, 1e-9) << c.y << "-" << c.mo << "-" << c.d;
        int y, mo, d, h, mi, s, ms;
        DecodeDateTime(c.value, y, mo, d, h, mi, s, ms);
        EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}),
                  (std::vector<int>{c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}))
            << c.value;
    }
}

TEST(DateTime, InvalidPartsAreRefused) {
    TDateTime v = 0;
    EXPECT_FALSE(TryEncodeDate(2025, 2, 29, v));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, v));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
    EXPECT_FALSE(TryEncodeTime(23, 60, 0, 0, v));
    EXPECT_TRUE(TryEncodeTime(24, 0, 0, 0, v));
    EXPECT_DOUBLE_EQ(v, 1.0);
    EXPECT_THROW(EncodeDate(2025, 13, 1), EConvertError);
    EXPECT_THROW(FileDateToDateTime(0), EConvertError);  // month and day 0
}

TEST(DateTime, ArithmeticAcrossTheNegativeRange) {
    // One hour before 1899-12-30 01:00 is midnight; one more hour is 1899-12-29 23:00 (-1.958..).
    const TDateTime oneAm = EncodeTime(1, 0, 0, 0);
    EXPECT_DOUBLE_EQ(IncHour(oneAm, -1), 0.0);
    EXPECT_NEAR(IncHour(oneAm, -2), -1 - 23.0 / 24, 1e-12);
    EXPECT_EQ(MilliSecondsBetween(-1.25, 0.25), 24LL * 3600 * 1000);
    EXPECT_EQ(DaysBetween(EncodeDate(2026, 1, 31), EncodeDateTime(2026, 2, 1, 23, 0, 0, 0)), 1);
    EXPECT_EQ(DaysBetween(EncodeDateTime(2026, 2, 10, 12, 0, 0, 0), EncodeDate(2026, 2, 1)), 9);
    EXPECT_DOUBLE_EQ(DateOf(-1.25), -1.0);
    EXPECT_DOUBLE_EQ(TimeOf(-1.25), 0.25);
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 16)), 4);  // a Wednesday
}

TEST(DateTime, IncMonthClampsTheDayAndKeepsTheTime) {
    struct Case {
        QDate from;
        int months;
        QDate to;
    };
    const Case cases[] = {
        {{2026, 1, 31}, 1, {2026, 2, 28}},   {{2024, 1, 31}, 1, {2024, 2, 29}},
        {{2026, 3, 31}, -1, {2026, 2, 28}},  {{2026, 12, 15}, 1, {2027, 1, 15}},
        {{2026, 1, 15}, -13, {2024, 12, 15}}, {{2025, 2, 28}, 12, {2026, 2, 28}},
    };
    for (const Case& c : cases) {
        const TDateTime from = EncodeDateTime(c.from.year(), c.from.month(), c.from.day(), 7, 30, 0, 0);
        int y, m, d, h, n, s, ms;
        DecodeDateTime(IncMonth(from, c.months), y, m, d, h, n, s, ms);
        EXPECT_EQ(QDate(y, m, d), c.to) << c.from.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(h * 60 + n, 7 * 60 + 30);
    }
}

TEST(DateTime, QtAndUnixConversionsUseLocalTime) {
    const QDateTime local(QDate(2026, 7, 4), QTime(13, 14, 15, 500));
    const TDateTime v = QDateTimeToDateTime(local);
    EXPECT_NEAR(v, EncodeDateTime(2026, 7, 4, 13, 14, 15, 500), 1e-9);
    EXPECT_EQ(DateTimeToQDateTime(v), local);
    const QDateTime utc(QDate(2026, 7, 4), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(DateTimeToQDateTime(QDateTimeToDateTime(utc)), utc.toLocalTime());
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1800000000)), 1800000000);
    EXPECT_FALSE(DateTimeToQDateTime(3e6).isValid());
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(QDateTime()), 0.0);
    EXPECT_LT(std::fabs(Now() - QDateTimeToDateTime(QDateTime::currentDateTime())), 1.0 / 86400);
}

TEST(DateTime, DosDateAndTime) {
    const TDateTime v = EncodeDateTime(2026, 12, 16, 14, 20, 57, 0);
    const quint32 dos = DateTimeToFileDate(v);
    EXPECT_EQ(dos >> 16, quint32((46 << 9) | (12 << 5) | 16));
    EXPECT_EQ(dos & 0xFFFF, quint32((14 << 11) | (20 << 5) | 28));  // two-second steps
    EXPECT_NEAR(FileDateToDateTime(dos), EncodeDateTime(2026, 12, 16, 14, 20, 56, 0), 1e-9);
    EXPECT_EQ(DateTimeToFileDate(EncodeDate(1979, 12, 31)), 0u);
}

TEST(DateTime, FormatTokens) {
    const TFormatSettings& de = GermanFormatSettings();
    const TDateTime v = EncodeDateTime(2026, 3, 5, 14, 7, 9, 45);
    struct Case {
        QString format;
        QString expected;
    };
    const Case cases[] = {
        {"dd/mm/yy hh:nn:ss", "05.03.26 14:07:09"},
        {"yyyy-mm-dd", "2026-03-05"},
        {"hh:nn", "14:07"},
        {"d.m.yyyy h:n:s", "5.3.2026 14:7:9"},
        {"hh:mm", "14:07"},  // minutes right after hours
        {"dd-mm-yyyy_hh:nn:ss", "05-03-2026_14:07:09"},
        {"zzz", "045"},
        {"ddddd", "05.03.2026"},
        {"tt", "14:07:09"},
        {"c", "05.03.2026 14:07:09"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AMPM", "2:07 PM"},
        {"'dd' \"yy\" dd", "dd yy 05"},
        {"dddd, d. mmmm", "Donnerstag, 5. März"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, v, de), c.expected) << c.format.toStdString();
    EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 3, 5), de), "05.03.2026");  // midnight: no time
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", -1.25, de), "29.12.1899 06:00");
}

TEST(DateTime, LenientReadingOfUserTexts) {
    const TFormatSettings& de = GermanFormatSettings();
    struct Case {
        QString text;
        bool ok;
        QDateTime expected;
    };
    const int thisYear = QDate::currentDate().year();
    const Case cases[] = {
        {"16.12.2026 14:20:56", true, {{2026, 12, 16}, {14, 20, 56}}},
        {"16.12.26 14:20:56", true, {{2026, 12, 16}, {14, 20, 56}}},
        {" 1.2.2026 ", true, {{2026, 2, 1}, {0, 0}}},
        {"1.2.", false, {}},
        {"1.2", true, {{thisYear, 2, 1}, {0, 0}}},
        {"14:20", true, {{1899, 12, 30}, {14, 20}}},
        {"16.12.2026 14:20:56.5", true, {{2026, 12, 16}, {14, 20, 56, 500}}},
        {"31.02.2026", false, {}},
        {"16.12.2026 25:00", false, {}},
        {"16.12.2026 x", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        TDateTime v = -7;
        EXPECT_EQ(TryStrToDateTime(c.text, v, de), c.ok) << c.text.toStdString();
        if (c.ok) {
            EXPECT_EQ(DateTimeToQDateTime(v), c.expected) << c.text.toStdString();
        }
    }
    EXPECT_DOUBLE_EQ(StrToDateTimeDef("kaputt", -1, de), -1.0);
    EXPECT_THROW(StrToDateTime("kaputt", de), EConvertError);

    TFormatSettings quarantine = de;  // names of the quarantine sessions
    quarantine.DateSeparator = QLatin1Char('-');
    quarantine.ShortDateFormat = "dd-mm-yyyy";
    TDateTime v = 0;
    ASSERT_TRUE(TryStrToDateTime("05-03-2026 14:07:09", v, quarantine));
    EXPECT_NEAR(v, EncodeDateTime(2026, 3, 5, 14, 7, 9, 0), 1e-9);

    const TFormatSettings us = englishUs();
    ASSERT_TRUE(TryStrToDateTime("3/5/2026 2:07:09 PM", v, us));
    EXPECT_NEAR(v, EncodeDateTime(2026, 3, 5, 14, 7, 9, 0), 1e-9);
}

TEST(DateTime, FormattedTextsReadBackThroughTheirFormat) {
    const TFormatSettings& de = GermanFormatSettings();
    const TDateTime v = EncodeDateTime(2026, 3, 5, 14, 7, 9, 0);
    for (QString format : {"dd/mm/yy hh:nn:ss", "yyyy-mm-dd", "hh:nn", "dd-mm-yyyy_hh:nn:ss",
                           "yyyymmddhhnnss", "d. mmmm yyyy", "h:nn am/pm dd/mm/yyyy"}) {
        const QString text = FormatDateTime(format, v, de);
        TDateTime back = 0;
        ASSERT_TRUE(TryParseDateTime(text, format, back, de)) << format.toStdString();
        EXPECT_EQ(FormatDateTime(format, back, de), text) << format.toStdString();
    }
    TDateTime back = 0;
    EXPECT_FALSE(TryParseDateTime("2026-13-01", "yyyy-mm-dd", back, de));
    EXPECT_FALSE(TryParseDateTime("2026-03-05x", "yyyy-mm-dd", back, de));
    EXPECT_FALSE(TryParseDateTime("05/03/26", "dd/mm/yy", back, de));  // German separator is "."
}

TEST(DateTime, SettingsFromLocales) {
    const TFormatSettings de = FormatSettingsFromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.DateSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.ShortDateFormat, "dd.mm.yyyy");
    EXPECT_EQ(de.LongTimeFormat, "hh:nn:ss");
    EXPECT_EQ(de.DecimalSeparator, QLatin1Char(','));
    const TFormatSettings us = englishUs();
    EXPECT_EQ(us.ShortDateFormat, "m/d/yyyy");
    EXPECT_EQ(us.LongTimeFormat, "h:nn:ss ampm");
    EXPECT_EQ(FormatDateTime("c", EncodeDateTime(2026, 3, 5, 14, 7, 9, 0), us), "3/5/2026 2:07:09 PM");
}

TEST(DateTime, DefaultSettingsFollowTheDefaultLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DefaultFormatSettings().DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(DateToStr(EncodeDate(2026, 3, 5)), "05.03.2026");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(DefaultFormatSettings().DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(DateToStr(EncodeDate(2026, 3, 5)), "3/5/2026");
    QLocale::setDefault(before);
}
