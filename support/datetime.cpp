/*
 * Converts times between day counts (TDateTime), Unix seconds and the ordered DosDateTime values,
 * and formats them as text. Conversions mostly meet in broken-down local parts: decodeDateTime
 * splits a day count, encodeDateTime joins one, and localtime_r and mktime bring in the time zone.
 * DosDateTime values come from ordered, which takes the packed DOS form where there is one and
 * otherwise falls back to outsideDos. The way back tells the three ranges apart by comparing with
 * kPacked and kAfter2099, so the constants and both directions must change together.
 */
#include "support/datetime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tandrel {
namespace {

constexpr int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last. 1970-01-01 becomes year 1969 with doy 306, era 4 and doe 135080; 4 * 146097
    // + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    // Shifting by 146096 before dividing rounds negative day counts down to their era, which keeps
    // doe within 0 to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

const int64_t kEpochOffset = daysFromCivil(1899, 12, 30);  // negative: 1899 lies before 1970

bool localParts(int64_t seconds, std::tm& out) {
    const time_t t = static_cast<time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
}

uint32_t packDos(int year, int month, int day, int hour, int minute, int second) {
    // 0 can mean "not representable" because month and day are at least 1 in a real date:
    // 1980-01-01 00:00:00 packs to 33 << 16. Odd seconds lose their last second, as the field
    // counts 2-second steps.
    if (year < 1980 || year > 2099) return 0;
    const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

// Where the three ranges of values start: times before 1980 (2-second steps around
// kBefore1980), packed DOS date-times, and times after 2099 (2-second steps above kAfter2099).
// Local seconds of 1980 and 2100 halved stay far inside these gaps.
constexpr int64_t kBefore1980 = int64_t{1} << 32;
// A packed value is below 2^32, so kPacked + packed stays below kAfter2099 and the ranges cannot
// overlap.
constexpr int64_t kPacked = int64_t{1} << 34;
constexpr int64_t kAfter2099 = int64_t{1} << 35;
constexpr int64_t kLocal1980 = 315532800;  // 1980-01-01 00:00:00 as local seconds

// Rounds down for negative values too: -3 gives -2, where plain division would give -1 and make
// the step around 0 wider than the others.
int64_t floorHalf(int64_t seconds) {
    return seconds >= 0 ? seconds / 2 : -((1 - seconds) / 2);
}

// A time outside the DOS range, given as local seconds since 1970-01-01 00:00:00.
DosDateTime outsideDos(int64_t localSeconds) {
    // The inner limit keeps the sum from going below 0, the outer one lifts it to at least 1, so
    // that even the earliest time stays above kDosNever. Local second -2 gives kBefore1980 - 1.
    if (localSeconds < kLocal1980)
        return std::max<int64_t>(
            1, kBefore1980 + std::max<int64_t>(floorHalf(localSeconds), -kBefore1980));
    return kAfter2099 + std::min<int64_t>(floorHalf(localSeconds), int64_t{1} << 61);
}

// A packed value of 0 is packDos's sign for a year outside 1980-2099; only then do the local
// seconds matter.
DosDateTime ordered(uint32_t packed, int64_t localSeconds) {
    return packed != 0 ? kPacked + packed : outsideDos(localSeconds);
}

// Counts the local parts as if they were UTC, without a time zone, and drops the milliseconds.
// 1980-01-01 00:00:00 is day 3652 and gives 315532800, the value of kLocal1980.
int64_t localSecondsOf(const DateTimeParts& p) {
    return (daysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) *
                24 +
            p.hour) *
               3600 +
           p.minute * 60 + p.second;
}

std::tm toTm(const DateTimeParts& p) {
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    tm.tm_wday = p.dayOfWeek - 1;
    // -1 lets mktime find out itself whether summer time applies on that date.
    tm.tm_isdst = -1;
    return tm;
}

std::string formatWith(TDateTime value, const char* format) {
    const std::tm tm = toTm(decodeDateTime(value));
    char buffer[128];
    // strftime returns 0 when the text does not fit, and the result is then an empty string.
    const size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}

}  // namespace

TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
    const int64_t days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
        kEpochOffset;
    const int64_t ms =
        ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
    // The time of day is added forwards even before the epoch: 29 December 1899, 12:00 is -1 + 0.5
    // = -0.5. decodeDateTime relies on this.
    return static_cast<double>(days) + static_cast<double>(ms) / kMsPerDay;
}

DateTimeParts decodeDateTime(TDateTime value) {
    // llround has no defined result for NaN or infinity, so these decode as 30 December 1899,
    // 00:00.
    if (!std::isfinite(value)) value = 0;
    // Milliseconds are rounded, then the time of day is split from that count.
    int64_t total = std::llround(value * kMsPerDay);
    int64_t days = total / kMsPerDay;
    int64_t ms = total % kMsPerDay;
    // Division truncates towards zero, so a negative remainder borrows a day: -0.5 gives days 0
    // and ms -43200000, which become day -1 and 12:00.
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    DateTimeParts p;
    civilFromDays(days + kEpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    // 30 December 1899 was a Saturday.
    const int64_t dow = ((days % 7) + 7 + 6) % 7;  // 0 Sunday
    p.dayOfWeek = static_cast<int>(dow) + 1;
    return p;
}

TDateTime fromUnixTime(int64_t seconds, long nanoseconds) {
    std::tm tm{};
    if (!localParts(seconds, tm)) return 0;
    return encodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec, static_cast<int>(nanoseconds / 1000000));
}

TDateTime fromTimespec(const timespec& ts) {
    return fromUnixTime(ts.tv_sec, ts.tv_nsec);
}

bool toUnixTime(TDateTime value, int64_t& seconds) {
    const DateTimeParts p = decodeDateTime(value);
    std::tm tm = toTm(p);
    const time_t t = std::mktime(&tm);
    // mktime returns -1 on failure but also for the second before the Unix epoch. That second
    // falls in 1969 or 1970 depending on the zone, so -1 counts as a real time in those years.
    if (t == static_cast<time_t>(-1) && !(p.year == 1969 || p.year == 1970)) return false;
    seconds = static_cast<int64_t>(t);
    return true;
}

int64_t millisecondsBetween(TDateTime from, TDateTime to) {
    return std::llround(to * 86400000.0) - std::llround(from * 86400000.0);
}

uint32_t packedDosDateTime(TDateTime value) {
    const DateTimeParts p = decodeDateTime(value);
    return packDos(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

DosDateTime dosDateTime(TDateTime value) {
    // Midnight of 30 December 1899 is therefore indistinguishable from "never".
    if (value == 0) return kDosNever;
    const DateTimeParts p = decodeDateTime(value);
    return ordered(packDos(p.year, p.month, p.day, p.hour, p.minute, p.second), localSecondsOf(p));
}

DosDateTime dosDateTimeOfUnix(int64_t seconds) {
    std::tm tm{};
    if (!localParts(seconds, tm)) return outsideDos(seconds);
    const uint32_t packed =
        packDos(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    // tm_gmtoff turns UTC seconds into local ones, the same count that localSecondsOf gives, so
    // both ways of building a DosDateTime agree.
    return ordered(packed, seconds + tm.tm_gmtoff);
}

bool unixTimeOfDos(DosDateTime dos, int64_t& seconds) {
    if (dos <= 0) return false;
    if (dos < kPacked || dos >= kAfter2099) return toUnixTime(dateTimeOfDos(dos), seconds);
    const uint32_t v = static_cast<uint32_t>(dos - kPacked);
    const uint32_t date = v >> 16;
    const uint32_t time = v & 0xFFFF;
    std::tm tm{};
    tm.tm_year = static_cast<int>((date >> 9) + 1980 - 1900);
    tm.tm_mon = static_cast<int>(((date >> 5) & 0xF)) - 1;
    tm.tm_mday = static_cast<int>(date & 0x1F);
    tm.tm_hour = static_cast<int>(time >> 11);
    tm.tm_min = static_cast<int>((time >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>((time & 0x1F) * 2);
    tm.tm_isdst = -1;
    const time_t t = std::mktime(&tm);
    // Packed years start at 1980, so -1 can only be a failure here, unlike in toUnixTime.
    if (t == static_cast<time_t>(-1)) return false;
    seconds = static_cast<int64_t>(t);
    return true;
}

TDateTime dateTimeOfDos(DosDateTime dos) {
    if (dos <= 0) return 0;
    if (dos < kPacked || dos >= kAfter2099) {
        const int64_t half = dos < kPacked ? dos - kBefore1980 : dos - kAfter2099;
        // kEpochOffset is -25569, so subtracting it moves from 1970 to the 1899 epoch: half 0
        // gives 25569.0, which is 1 January 1970.
        return static_cast<double>(half * 2) / 86400.0 - static_cast<double>(kEpochOffset);
    }
    const uint32_t v = static_cast<uint32_t>(dos - kPacked);
    const uint32_t date = v >> 16;
    const uint32_t time = v & 0xFFFF;
    return encodeDateTime(static_cast<int>((date >> 9) + 1980), static_cast<int>((date >> 5) & 0xF),
                          static_cast<int>(date & 0x1F), static_cast<int>(time >> 11),
                          static_cast<int>((time >> 5) & 0x3F),
                          static_cast<int>((time & 0x1F) * 2));
}

std::string logTimeStamp(TDateTime value) {
    const DateTimeParts p = decodeDateTime(value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%02d %02d:%02d:%02d ", p.day, p.month,
                  p.year % 100, p.hour, p.minute, p.second);
    return buffer;
}

// With the zero-padded year first, names of four-digit years sort in order of time.
std::string archiveFolderName(TDateTime value) {
    const DateTimeParts p = decodeDateTime(value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d_%02d_%02d %02d_%02d_%02d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
    return buffer;
}

// strftime follows the LC_TIME locale in force, which stays "C" until the program calls setlocale.
std::string systemShortDate(TDateTime value) {
    return formatWith(value, "%x");
}
std::string systemLongTime(TDateTime value) {
    return formatWith(value, "%X");
}
std::string systemDateTime(TDateTime value) {
    return systemShortDate(value) + " " + systemLongTime(value);
}

}  // namespace tandrel
