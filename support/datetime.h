#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace tandrel {

// Days since 30 December 1899, local time; the fraction is the time of day.
using TDateTime = double;

// Packed DOS date-time (date in the high 16 bits, local time in the low 16 bits) held
// unsigned in 64 bits, so that dates from 2044 on still compare later than earlier ones.
// 0 stands for a date-time outside 1980-2099, -1 for a missing file.
using DosDateTime = int64_t;
constexpr DosDateTime kDosMissing = -1;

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

DosDateTime dosDateTime(TDateTime value);
DosDateTime dosDateTimeOfUnix(int64_t seconds);
// The moment a DOS date-time stands for, as seconds since the epoch (local time).
bool unixTimeOfDos(DosDateTime dos, int64_t& seconds);
// The local date-time a DOS date-time holds, read from its fields; 0 for 0 and -1.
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
