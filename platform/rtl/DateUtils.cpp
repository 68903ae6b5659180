/*
 * Does date arithmetic on day-number doubles by way of whole milliseconds. Shifts by fixed units
 * and differences unfold the value with ToMs, and shifts fold it back with FromMs, so dates on
 * both sides of day zero behave alike. Month and year steps instead decode the calendar date, move
 * it and put the time of day back.
 */
#include "platform/rtl/DateUtils.h"

#include <cmath>
#include <cstdlib>

namespace rtl {
namespace {

constexpr int64_t kMsPerDay = 86400000;

// A date-time as milliseconds on one straight line (dates before 30/12/1899
// keep their time as a positive fraction, so they need unfolding).
int64_t ToMs(TDateTime v) {
    const double day = DateOf(v);
    const double time = TimeOf(v);
    // Rounding to the nearest millisecond absorbs the noise of the binary fraction. For -1.25, day
    // -1 at 06:00, this gives -86400000 + 21600000 = -64800000.
    return static_cast<int64_t>(day) * kMsPerDay + std::llround(time * static_cast<double>(kMsPerDay));
}

// Inverse of ToMs. C++ division truncates toward zero, so a negative remainder borrows a day:
// -64800000 gives day 0 and that remainder, then day -1 and 21600000 ms, and finally -1 - 0.25 =
// -1.25.
TDateTime FromMs(int64_t t) {
    int64_t day = t / kMsPerDay;
    int64_t ms = t % kMsPerDay;
    if (ms < 0) {
        --day;
        ms += kMsPerDay;
    }
    const double frac = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    return day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac;
}

// Expects date to be a whole day; before day zero the time is subtracted, as the fraction there
// grows away from zero.
TDateTime WithTime(TDateTime date, TDateTime source) {
    const double t = TimeOf(source);
    return date >= 0 ? date + t : date - t;
}

}  // namespace

int YearOf(TDateTime v) { int y, m, d; DecodeDate(v, y, m, d); return y; }
int MonthOf(TDateTime v) { int y, m, d; DecodeDate(v, y, m, d); return m; }
int DayOf(TDateTime v) { int y, m, d; DecodeDate(v, y, m, d); return d; }
int HourOf(TDateTime v) { int h, n, s, z; DecodeTime(v, h, n, s, z); return h; }
int MinuteOf(TDateTime v) { int h, n, s, z; DecodeTime(v, h, n, s, z); return n; }
int SecondOf(TDateTime v) { int h, n, s, z; DecodeTime(v, h, n, s, z); return s; }
int MilliSecondOf(TDateTime v) { int h, n, s, z; DecodeTime(v, h, n, s, z); return z; }

// Widened to 64 bits before multiplying, since 25 days of milliseconds already exceed a 32-bit
// int.
TDateTime IncDay(TDateTime v, int days) { return FromMs(ToMs(v) + static_cast<int64_t>(days) * kMsPerDay); }
TDateTime IncWeek(TDateTime v, int weeks) { return IncDay(v, weeks * 7); }

TDateTime IncMonth(TDateTime v, int months) {
    int y, m, d;
    DecodeDate(v, y, m, d);
    // Months are counted from year 0 with January as 0, so year changes fall out of the division.
    // 31/01/2023 plus one month is 24277, which gives year 2023, remainder 1, February, and the
    // day is cut to 28.
    int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
    int ny = static_cast<int>(total / 12);
    int nm = static_cast<int>(total % 12) + 1;
    // Reached only when the total is negative, where the remainder is negative too.
    if (nm <= 0) {
        nm += 12;
        --ny;
    }
    const int nd = std::min(d, DaysInAMonth(ny, nm));
    return WithTime(EncodeDate(ny, nm, nd), v);
}

// Inherits the day clamp of IncMonth: 29/02/2024 plus one year is 28/02/2025.
TDateTime IncYear(TDateTime v, int years) { return IncMonth(v, years * 12); }
TDateTime IncHour(TDateTime v, int64_t hours) { return FromMs(ToMs(v) + hours * 3600000); }
TDateTime IncMinute(TDateTime v, int64_t minutes) { return FromMs(ToMs(v) + minutes * 60000); }
TDateTime IncSecond(TDateTime v, int64_t seconds) { return FromMs(ToMs(v) + seconds * 1000); }
TDateTime IncMilliSecond(TDateTime v, int64_t ms) { return FromMs(ToMs(v) + ms); }

int64_t MilliSecondsBetween(TDateTime a, TDateTime b) { return std::llabs(ToMs(a) - ToMs(b)); }
// Counts full 24-hour spans, not calendar days: 23:00 to 01:00 the next day is 0.
int DaysBetween(TDateTime a, TDateTime b) { return static_cast<int>(MilliSecondsBetween(a, b) / kMsPerDay); }
int64_t HoursBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 3600000; }
int64_t MinutesBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 60000; }
int64_t SecondsBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 1000; }

TDateTime StartOfTheMonth(TDateTime v) {
    int y, m, d;
    DecodeDate(v, y, m, d);
    return EncodeDate(y, m, 1);
}

TDateTime EndOfTheMonth(TDateTime v) {
    int y, m, d;
    DecodeDate(v, y, m, d);
    return EncodeDateTime(y, m, DaysInAMonth(y, m), 23, 59, 59, 999);
}

TDateTime StartOfTheDay(TDateTime v) { return DateOf(v); }

TDateTime EndOfTheDay(TDateTime v) {
    const double d = DateOf(v);
    const double t = EncodeTime(23, 59, 59, 999);
    // The time moves away from zero on negative days, so adding it there would land in a different
    // day.
    return d >= 0 ? d + t : d - t;
}

int DaysInMonth(TDateTime v) {
    int y, m, d;
    DecodeDate(v, y, m, d);
    return DaysInAMonth(y, m);
}

// Exact comparison of doubles works because DateOf leaves whole day numbers.
bool IsSameDay(TDateTime a, TDateTime b) { return DateOf(a) == DateOf(b); }

int CompareDate(TDateTime a, TDateTime b) {
    const double da = DateOf(a), db = DateOf(b);
    return da < db ? -1 : (da > db ? 1 : 0);
}

int CompareDateTime(TDateTime a, TDateTime b) {
    // Compared as milliseconds, so values that differ only by floating-point noise usually count
    // as equal.
    const int64_t ma = ToMs(a), mb = ToMs(b);
    return ma < mb ? -1 : (ma > mb ? 1 : 0);
}

// 25569 is the day number of 01/01/1970, so 0 seconds gives exactly that day at midnight.
TDateTime UnixToDateTime(int64_t seconds) { return FromMs((seconds + 25569LL * 86400) * 1000); }

int64_t DateTimeToUnix(TDateTime v) {
    // Halves round away from zero on both sides of 1970: 1500 ms gives 2 and -1500 ms gives -2.
    const int64_t ms = ToMs(v) - 25569LL * kMsPerDay;
    // Whole seconds, the nearest one.
    return ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000);
}

}  // namespace rtl
