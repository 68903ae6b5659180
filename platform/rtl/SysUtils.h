#pragma once
// Runtime basics: exceptions, process format settings, number and date text.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// Days since 30/12/1899; the fraction is the time of day.
using TDateTime = double;

// Root of every exception of the system; carries the Portuguese message.
class Exception : public std::exception {
public:
    explicit Exception(std::string message = {});
    ~Exception() override;
    const std::string& Message() const { return FMessage; }
    void SetMessage(std::string message) { FMessage = std::move(message); }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// The silent exception: handlers that show messages skip it.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    explicit EAbort(std::string message) : Exception(std::move(message)) {}
};
class EConvertError : public Exception { using Exception::Exception; };
class EInOutError : public Exception { using Exception::Exception; };
class EListError : public Exception { using Exception::Exception; };

[[noreturn]] void Abort();

// The class name of an exception without its namespace ("EBrioECFErro"), as logs show it.
std::string ClassName(const std::exception& e);

// Process-wide format settings; owned by the program, never the C locale.
struct TFormatSettings {
    char DecimalSeparator = ',';
    char ThousandSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string CurrencyString = "R$";
    int CurrencyDecimals = 2;
    std::array<std::string, 12> ShortMonthNames{"jan", "fev", "mar", "abr", "mai", "jun",
                                                "jul", "ago", "set", "out", "nov", "dez"};
    std::array<std::string, 12> LongMonthNames{"janeiro", "fevereiro", "março",    "abril",
                                               "maio",    "junho",     "julho",    "agosto",
                                               "setembro", "outubro",  "novembro", "dezembro"};
    std::array<std::string, 7> ShortDayNames{"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};  // Sunday first
    std::array<std::string, 7> LongDayNames{"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                            "quinta-feira", "sexta-feira",   "sábado"};
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    int TwoDigitYearCenturyWindow = 50;
};
TFormatSettings& FormatSettings();

// Switches the process settings for a scope and restores them after.
class FormatSettingsScope {
public:
    explicit FormatSettingsScope(const TFormatSettings& temporary);
    ~FormatSettingsScope();
    FormatSettingsScope(const FormatSettingsScope&) = delete;
    FormatSettingsScope& operator=(const FormatSettingsScope&) = delete;

private:
    TFormatSettings FSaved;
};

// Numbers to text. FormatFloat and Format's %f round the value's decimal
// expansion (18 significant digits) half away from zero at the last place.
// Patterns: "0" a digit always shown, "#" a digit shown when significant,
// "." the decimal separator, "," anywhere for thousands separators,
// "E+00"/"E-00" scientific, '...' or "..." literal text, other characters
// as they stand; "positive;negative;zero" sections (the negative section is
// shown without a sign).
std::string FormatFloat(const std::string& format, double value);
std::string FormatFloat(const std::string& format, double value, const TFormatSettings& fs);
// The digits of FormatFloat("0.<decimals zeros>") without the decimal separator (and without the
// sign unless `sign`): 0.5 with 2 gives "050", -12 with 0 gives "-12". For the fixed-width fields of
// the fiscal files, written millions of times.
std::string ImpliedDecimals(double value, int decimals, bool sign = true);
std::string FloatToStr(double value);  // general format, 15 significant digits
std::string FloatToStr(double value, const TFormatSettings& fs);
enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
std::string IntToStr(int64_t value);
std::string IntToHex(int64_t value, int digits);

// Delphi-style Format: %s %d %u %f %n %x %e %g %%, with flags "-", width and
// precision ("%5.2f", "%-10s", "%.3d", "%*d" is not supported).
class FormatArg {
public:
    FormatArg(int v) : FKind(kInt), FInt(v) {}
    FormatArg(unsigned v) : FKind(kInt), FInt(v) {}
    FormatArg(long v) : FKind(kInt), FInt(v) {}
    FormatArg(unsigned long v) : FKind(kInt), FInt(static_cast<int64_t>(v)) {}
    FormatArg(long long v) : FKind(kInt), FInt(v) {}
    FormatArg(unsigned long long v) : FKind(kInt), FInt(static_cast<int64_t>(v)) {}
    FormatArg(double v) : FKind(kFloat), FFloat(v) {}
    FormatArg(const char* v) : FKind(kString), FString(v ? v : "") {}
    FormatArg(std::string v) : FKind(kString), FString(std::move(v)) {}
    FormatArg(std::string_view v) : FKind(kString), FString(v) {}
    FormatArg(char v) : FKind(kString), FString(1, v) {}
    enum Kind { kInt, kFloat, kString };
    Kind FKind;
    int64_t FInt = 0;
    double FFloat = 0;
    std::string FString;
};
std::string Format(const std::string& format, std::initializer_list<FormatArg> args);
std::string Format(const std::string& format, const std::vector<FormatArg>& args);

// Text to numbers. Where `anySeparator` is true both "." and "," are taken
// as the decimal separator; otherwise only the process setting.
double StrToFloat(const std::string& s);  // EConvertError "'x' is not a valid floating point value"
double StrToFloatDef(const std::string& s, double def);
bool TryStrToFloat(const std::string& s, double& value);
double StrToFloatAny(const std::string& s);  // "." or ","; thousands separators not allowed
double StrToFloatAnyDef(const std::string& s, double def);
int StrToInt(const std::string& s);  // EConvertError "'x' is not a valid integer value"
int StrToIntDef(const std::string& s, int def);
bool TryStrToInt(const std::string& s, int& value);
int64_t StrToInt64(const std::string& s);
int64_t StrToInt64Def(const std::string& s, int64_t def);
bool TryStrToInt64(const std::string& s, int64_t& value);
bool StrToBool(const std::string& s);
bool StrToBoolDef(const std::string& s, bool def);
std::string BoolToStr(bool value, bool useBoolStrs = false);  // "-1"/"0" or "True"/"False"

// Dates.
TDateTime EncodeDate(int year, int month, int day);  // EConvertError on a bad date
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
TDateTime Now();
TDateTime Date();
TDateTime Time();
// Tests set the clock that Now/Date/Time read; an empty function restores the real one.
void SetClock(std::function<TDateTime()> clock);
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
int DayOfWeek(TDateTime value);  // 1 = Sunday .. 7 = Saturday
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Specifiers in any case: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (m right
// after an h means minutes), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c,
// am/pm a/p ampm (12-hour clock), "/" and ":" as the settings' separators,
// '...' or "..." literal. Letters such as T or C are specifiers: quote them
// ("yyyy-mm-dd'T'hh:nn:ss").
std::string FormatDateTime(const std::string& format, TDateTime value);
std::string FormatDateTime(const std::string& format, TDateTime value, const TFormatSettings& fs);
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value);  // short date + " " + long time (time left out at midnight)
TDateTime StrToDate(const std::string& s);  // EConvertError "'x' is not a valid date"
TDateTime StrToDateDef(const std::string& s, TDateTime def);
bool TryStrToDate(const std::string& s, TDateTime& value);
TDateTime StrToTime(const std::string& s);
bool TryStrToTime(const std::string& s, TDateTime& value);
TDateTime StrToDateTime(const std::string& s);
bool TryStrToDateTime(const std::string& s, TDateTime& value);

}  // namespace rtl
