#pragma once
// Date arithmetic over TDateTime.
#include <cstdint>

#include "platform/rtl/SysUtils.h"

namespace rtl {

int YearOf(TDateTime v);
int MonthOf(TDateTime v);
int DayOf(TDateTime v);
int HourOf(TDateTime v);
int MinuteOf(TDateTime v);
int SecondOf(TDateTime v);
int MilliSecondOf(TDateTime v);
TDateTime IncDay(TDateTime v, int days = 1);
TDateTime IncWeek(TDateTime v, int weeks = 1);
TDateTime IncMonth(TDateTime v, int months = 1);  // day clamped to the month's last
TDateTime IncYear(TDateTime v, int years = 1);
TDateTime IncHour(TDateTime v, int64_t hours = 1);
TDateTime IncMinute(TDateTime v, int64_t minutes = 1);
TDateTime IncSecond(TDateTime v, int64_t seconds = 1);
TDateTime IncMilliSecond(TDateTime v, int64_t ms = 1);
int DaysBetween(TDateTime a, TDateTime b);  // whole days, never negative
int64_t HoursBetween(TDateTime a, TDateTime b);
int64_t MinutesBetween(TDateTime a, TDateTime b);
int64_t SecondsBetween(TDateTime a, TDateTime b);
int64_t MilliSecondsBetween(TDateTime a, TDateTime b);
TDateTime StartOfTheMonth(TDateTime v);
TDateTime EndOfTheMonth(TDateTime v);  // last day, 23:59:59.999
TDateTime StartOfTheDay(TDateTime v);
TDateTime EndOfTheDay(TDateTime v);
int DaysInMonth(TDateTime v);
bool IsSameDay(TDateTime a, TDateTime b);
int CompareDate(TDateTime a, TDateTime b);      // -1, 0, 1 on the day alone
int CompareDateTime(TDateTime a, TDateTime b);  // -1, 0, 1 to the millisecond
// Unix time (seconds, UTC assumed) to and from TDateTime.
TDateTime UnixToDateTime(int64_t seconds);
int64_t DateTimeToUnix(TDateTime v);

}  // namespace rtl
