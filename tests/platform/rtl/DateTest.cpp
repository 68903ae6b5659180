/*
 * Pins down how a TDateTime is built, taken apart, printed and parsed. The value is a double whose
 * whole part counts days from 30/12/1899 and whose fraction is the time of day. Tests build values
 * with the Encode functions and often check results through FormatDateTime, so a change in either
 * can fail many tests at once. Parsing and clock tests run under a fixture that fixes the current
 * moment, because a date without a full year is completed from it. The expected texts rely on
 * default settings with the day first and Portuguese names.
 */
#include <gtest/gtest.h>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

// Fixes the current moment at 16/12/2026 14:05:09.007 so that results depending on today do not
// change with the day the tests run. The clock is shared state behind Now, Date and Time, so
// TearDown hands over an empty one instead of leaving the fixed moment to later tests.
class ClockFixture : public testing::Test {
protected:
    void SetUp() override {
        SetClock([] { return EncodeDateTime(2026, 12, 16, 14, 5, 9, 7); });
    }
    void TearDown() override { SetClock({}); }
};

TEST(Dates, DayNumbers) {
    // Day zero; dates before it are negative numbers, down to -693593 for 1/1/1, and 9999-12-31 is
    // the highest one tried.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(2026, 12, 16), 46372);
    EXPECT_EQ(EncodeDate(2000, 2, 29), 36585);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    try {
        EncodeDate(2023, 2, 29);
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
    EXPECT_TRUE(IsLeapYear(2000));
    // A century year is a leap year only when 400 divides it, so 1900 is not one although 2000 is.
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2023, 2), 28);
}

TEST(Dates, DecodeRoundTripAndNegativeDates) {
    int y, m, d, h, n, s, z;
    // The last millisecond of a day has no exact fraction in a double, so decoding has to round to
    // the nearest millisecond; cutting off could give 998.
    DecodeDateTime(EncodeDateTime(2026, 12, 16, 23, 59, 59, 999), y, m, d, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{2026, 12, 16, 23, 59, 59, 999}));
    // Before day zero the time is still a positive fraction: -1.25 is 29/12/1899 06:00.
    DecodeDateTime(-1.25, y, m, d, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n}), (std::vector<int>{1899, 12, 29, 6, 0}));
    // The fraction is subtracted from a negative day: 29/12/1899 is day -1 and 06:00 is 0.25,
    // giving -1.25 and not -0.75.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", -1.25), "29/12/1899 06:00");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", 0), "30/12/1899");
    EXPECT_EQ(DateToStr(0), "30/12/1899");
    // Half a millisecond before midnight rounds into the next day.
    DecodeDateTime(46372.0 + (86399999.6 / 86400000.0), y, m, d, h, n, s, z);
    // 86399999.6 ms rounds to 86400000, a full day, so the carry must reach the date: day 16
    // becomes 17 and the time is zero, never 24:00.
    EXPECT_EQ((std::vector<int>{d, h, n, s, z}), (std::vector<int>{17, 0, 0, 0, 0}));
}

TEST(Dates, DayOfWeekSundayFirst) {
    // Days run from 1 for Sunday to 7 for Saturday. The dates before day zero matter because a
    // plain remainder of a negative number is negative in C++ and would fall outside 1 to 7.
    EXPECT_EQ(DayOfWeek(0), 7);                          // a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 16)), 4);   // Wednesday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 29)), 6);   // Friday
    EXPECT_EQ(DayOfWeek(EncodeDate(1800, 1, 1)), 4);     // Wednesday
}

struct DateCase {
    const char* format;
    const char* expected;
};

class FormatDateTimeCases : public testing::TestWithParam<DateCase> {};

// The value has one-digit day, month, minute and second, so padded and unpadded specifiers give
// different text: "zzz" prints 045 and "z" prints 45. Letter case does not matter in the
// specifiers, but an am/pm marker is printed in the case it was written and turns 14 hours into 02
// or 2. Quoted text is copied as it stands.
TEST_P(FormatDateTimeCases, Specifiers) {
    const TDateTime v = EncodeDateTime(2026, 3, 5, 14, 7, 9, 45);  // Thursday
    EXPECT_EQ(FormatDateTime(GetParam().format, v), GetParam().expected) << GetParam().format;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatDateTimeCases,
    testing::Values(DateCase{"dd/mm/yyyy", "05/03/2026"}, DateCase{"DD/MM/YYYY", "05/03/2026"},
                    DateCase{"yyyymmdd", "20260305"}, DateCase{"YYYYMMDD", "20260305"},
                    DateCase{"ddmmyyhhnnss", "050326140709"}, DateCase{"DDMMYYHHNNSS", "050326140709"},
                    DateCase{"hh:nn:ss:zzz", "14:07:09:045"}, DateCase{"dd/mm hh:nn:ss:zzz", "05/03 14:07:09:045"},
                    DateCase{"hhnnss", "140709"}, DateCase{"hh:mm:ss", "14:07:09"},  // m after h is minutes
                    DateCase{"HH:MM", "14:07"}, DateCase{"d/m/yy", "5/3/26"}, DateCase{"h:n:s.z", "14:7:9.45"},
                    DateCase{"ddd dddd", "qui quinta-feira"}, DateCase{"mmm mmmm", "mar março"},
                    DateCase{"dd 'de' mmmm 'de' yyyy", "05 de março de 2026"},
                    DateCase{"\"Data:\" dd/mm", "Data: 05/03"}, DateCase{"hh:nn am/pm", "02:07 pm"},
                    DateCase{"h:nn AM/PM", "2:07 PM"}, DateCase{"h a/p", "2 p"}, DateCase{"ddddd", "05/03/2026"},
                    DateCase{"dddddd", "quinta-feira, 5 de março de 2026"},
                    DateCase{"c", "05/03/2026 14:07:09"}, DateCase{"t", "14:07"}, DateCase{"tt", "14:07:09"},
                    DateCase{"yyyy-mm-dd\"T\"hh:nn:ss", "2026-03-05T14:07:09"}));

TEST(FormatDateTime, SeparatorsFollowTheSettings) {
    TFormatSettings fs;
    fs.DateSeparator = '-';
    fs.TimeSeparator = '.';
    // In a pattern '/' and ':' stand for the separators of the settings, not for themselves. The
    // settings apply to this call alone, since the calls below still print the default ones.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", EncodeDateTime(2026, 3, 5, 14, 7, 0, 0), fs), "05-03-2026 14.07");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 3, 5)), "05/03/2026");  // time left out at midnight
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2026, 3, 5, 8, 0, 1, 0)), "05/03/2026 08:00:01");
    EXPECT_EQ(TimeToStr(EncodeTime(8, 0, 1, 0)), "08:00:01");
}

TEST_F(ClockFixture, ClockDrivesNowDateAndTime) {
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", Now()), "16/12/2026 14:05:09.007");
    EXPECT_EQ(Date(), EncodeDate(2026, 12, 16));
    // The tolerance is in days: 1e-9 is about 0.09 ms. Taking the time out of a value near 46372
    // loses low bits that EncodeTime alone keeps, so an exact comparison could fail.
    EXPECT_NEAR(Time(), EncodeTime(14, 5, 9, 7), 1e-9);
}

TEST_F(ClockFixture, StrToDateForms) {
    EXPECT_EQ(StrToDate("05/03/2026"), EncodeDate(2026, 3, 5));
    EXPECT_EQ(StrToDate("5/3/2026"), EncodeDate(2026, 3, 5));
    EXPECT_EQ(StrToDate(" 05/03/2026 "), EncodeDate(2026, 3, 5));
    EXPECT_EQ(StrToDate("05/03"), EncodeDate(2026, 3, 5));    // current year
    EXPECT_EQ(StrToDate("05/03/26"), EncodeDate(2026, 3, 5));  // two-digit years within the window
    // With the clock in 2026, year 80 goes back to 1980 while 75 goes forward to 2075, so the edge
    // of the window lies between them. Another current year could move that edge.
    EXPECT_EQ(StrToDate("05/03/80"), EncodeDate(1980, 3, 5));
    EXPECT_EQ(StrToDate("05/03/75"), EncodeDate(2075, 3, 5));
    for (const char* bad : {"31/02/2026", "2026-03-05", "05/03/2026x", "", "aa/bb/cccc", "05.03.2026"}) {
        // A failed parse must leave the caller's value alone, so it starts at 1 to make a change
        // visible. The inputs cover a day that does not exist, wrong separators, trailing text,
        // letters and an empty string.
        TDateTime v = 1;
        EXPECT_FALSE(TryStrToDate(bad, v)) << bad;
        EXPECT_EQ(v, 1);
    }
    try {
        StrToDate("31/02/2026");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'31/02/2026' is not a valid date");
    }
    EXPECT_EQ(StrToDateDef("x", 5), 5);
}

TEST(StrToTime, FormsAndErrors) {
    EXPECT_NEAR(StrToTime("14:07:09"), EncodeTime(14, 7, 9, 0), 1e-12);
    EXPECT_NEAR(StrToTime("14:07"), EncodeTime(14, 7, 0, 0), 1e-12);
    EXPECT_NEAR(StrToTime("2:07 PM"), EncodeTime(14, 7, 0, 0), 1e-12);
    // 12 am is hour 0, the one case where the 12-hour number is not kept for the morning.
    EXPECT_NEAR(StrToTime("12:00 am"), 0, 1e-12);
    EXPECT_THROW(StrToTime("25:00"), EConvertError);
    EXPECT_THROW(StrToTime("14:61"), EConvertError);
    EXPECT_NEAR(StrToDateTime("05/03/2026 14:07:09"), EncodeDateTime(2026, 3, 5, 14, 7, 9, 0), 1e-9);
    // A date without a time is accepted and means midnight, but text after the date that is no
    // time fails as a whole, and the message quotes the full input.
    EXPECT_EQ(StrToDateTime("05/03/2026"), EncodeDate(2026, 3, 5));
    try {
        StrToDateTime("05/03/2026 x");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'05/03/2026 x' is not a valid date and time");
    }
}

TEST(DateUtils, PartsAndArithmetic) {
    const TDateTime v = EncodeDateTime(2024, 1, 31, 10, 30, 15, 250);
    EXPECT_EQ(YearOf(v), 2024);
    EXPECT_EQ(MonthOf(v), 1);
    EXPECT_EQ(DayOf(v), 31);
    EXPECT_EQ(HourOf(v), 10);
    EXPECT_EQ(MinuteOf(v), 30);
    EXPECT_EQ(SecondOf(v), 15);
    EXPECT_EQ(MilliSecondOf(v), 250);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", IncMonth(v)), "29/02/2024 10:30");  // clamped
    // Two months before 31/01/2024 is November 2023, which has 30 days, so the day is cut to 30
    // while the year goes back.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", IncMonth(v, -2)), "30/11/2023");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", IncYear(EncodeDate(2024, 2, 29))), "28/02/2025");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", IncDay(v, 1)), "01/02/2024");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", IncWeek(v, -1)), "24/01/2024");
    // 10:30:15 plus 14 hours passes midnight, so the date has to move from 31/01 to 01/02 as well.
    EXPECT_EQ(FormatDateTime("dd/mm hh:nn:ss", IncHour(v, 14)), "01/02 00:30:15");
    EXPECT_EQ(FormatDateTime("hh:nn:ss", IncMinute(v, -31)), "09:59:15");
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", IncSecond(v, 45)), "10:31:00.250");
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", IncMilliSecond(v, 750)), "10:30:16.000");
    // Crossing day zero backwards keeps the clock time.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", IncHour(EncodeDateTime(1899, 12, 30, 3, 0, 0, 0), -6)),
              "29/12/1899 21:00");
}

TEST(DateUtils, SpansAndComparisons) {
    const TDateTime a = EncodeDateTime(2024, 3, 1, 12, 0, 0, 0);
    const TDateTime b = EncodeDateTime(2024, 3, 3, 11, 59, 59, 0);
    // The spans count complete units and ignore the order of the arguments. These two moments are
    // one second short of two days, so they give 1 day and 47 hours.
    EXPECT_EQ(DaysBetween(a, b), 1);
    EXPECT_EQ(DaysBetween(b, a), 1);
    EXPECT_EQ(HoursBetween(a, b), 47);
    EXPECT_EQ(MinutesBetween(a, b), 47 * 60 + 59);
    EXPECT_EQ(SecondsBetween(a, b), 47 * 3600 + 59 * 60 + 59);
    // The added amount is one millisecond as a part of a day. Near day 45352 the sum is rounded to
    // the closest double, so the difference may fall just short of a millisecond and must still
    // count as 1.
    EXPECT_EQ(MilliSecondsBetween(a, a + 0.5 / 86400000.0 * 2), 1);
    EXPECT_EQ(CompareDate(a, b), -1);
    // Only the whole days are compared, so noon and midnight of the same date are equal.
    EXPECT_EQ(CompareDate(a, DateOf(a)), 0);
    EXPECT_EQ(CompareDateTime(b, a), 1);
    EXPECT_TRUE(IsSameDay(a, EncodeDate(2024, 3, 1)));
    EXPECT_EQ(StartOfTheMonth(b), EncodeDate(2024, 3, 1));
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", EndOfTheMonth(a)), "31/03/2024 23:59:59.999");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", EndOfTheDay(a)), "01/03/2024 23:59:59.999");
    EXPECT_EQ(StartOfTheDay(a), EncodeDate(2024, 3, 1));
    EXPECT_EQ(DaysInMonth(a), 31);
    EXPECT_NEAR(TimeOf(a), 0.5, 1e-12);
}

TEST(DateUtils, UnixTime) {
    EXPECT_EQ(UnixToDateTime(0), 25569);
    // 46372 - 25569 is 20803 days, times 86400 is 1797379200, plus the one second.
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2026, 12, 16, 0, 0, 1, 0)), 1797379201);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", UnixToDateTime(1797379201)), "16/12/2026 00:00:01");
    // A day and a second before 1970 must survive both ways, so the conversion back has to round
    // to the nearest second and not cut towards zero.
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(-86401)), -86401);
}

}  // namespace
