#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace tandrel {

// Days since 30 December 1899, local time; the fraction is the time of day.
using TDateTime = double;

// A date-time as the engine compares it. Inside 1980-2099 it is the packed DOS date-time
// (date in the high 16 bits, local time in the low 16 bits) raised by a constant, so that two
// times compare exactly as their DOS date-times do. Outside that range, where a DOS date-time
// has no value, it is the local time in 2-second steps, below all DOS values before 1980 and
// above them after 2099, so that such times still order and converge.
// 0 stands for "never" (a pair not run yet) and lies below every time; -1 for a missing file.
using DosDateTime = int64_t;
constexpr DosDateTime kDosMissing = -1;
constexpr DosDateTime kDosNever = 0;

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 7;  // 1 Sunday .. 7 Saturday
};

TDateTime encodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);
DateTimeParts decodeDateTime(TDateTime value);

TDateTime fromUnixTime(int64_t seconds, long nanoseconds = 0);
TDateTime fromTimespec(const timespec& ts);
// Local date-time to seconds since the epoch; false when it has no such moment.
bool toUnixTime(TDateTime value, int64_t& seconds);

// Whole milliseconds from one date-time to a later one; each is first taken to the nearest
// millisecond, so that a span of whole milliseconds is not cut short by rounding.
int64_t millisecondsBetween(TDateTime from, TDateTime to);

// The packed DOS date-time of a local date-time; 0 outside 1980-2099.
uint32_t packedDosDateTime(TDateTime value);
// The date-time 0 (a pair never run) gives kDosNever.
DosDateTime dosDateTime(TDateTime value);
DosDateTime dosDateTimeOfUnix(int64_t seconds);
// The moment a value stands for, as seconds since the epoch; false for "never" and missing.
bool unixTimeOfDos(DosDateTime dos, int64_t& seconds);
// The local date-time a value stands for; 0 for "never" and missing.
TDateTime dateTimeOfDos(DosDateTime dos);

// "dd.mm.yy hh:nn:ss " with its trailing blank, as log lines and the engine use it.
std::string logTimeStamp(TDateTime value);
// "yyyy_mm_dd hh_mm_ss", the name of an archive subfolder.
std::string archiveFolderName(TDateTime value);
// The system's short date and long time format (the C library's %x and %X).
std::string systemShortDate(TDateTime value);
std::string systemLongTime(TDateTime value);
std::string systemDateTime(TDateTime value);  // date, one blank, time

}  // namespace tandrel
