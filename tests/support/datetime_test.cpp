/*
 * Checks the conversions between day-number date-times, Unix seconds and DOS date-times, and the
 * texts made from them. A date-time counts days from 30.12.1899, with the time of day as the
 * fraction. The DOS tests look at two forms side by side: packedDosDateTime, which gives 0 outside
 * 1980 to 2099, and dosDateTime, which still orders such times. The Unix values expected here hold
 * only in the time zone named below.
 */
#include "support/datetime.h"

#include <gtest/gtest.h>

#include <clocale>
#include <vector>

namespace tandrel {
namespace {

// The tests run with TZ set to Central European time with its summer time rule.

TEST(DateTime, EncodeAndDecodeAgree) {
    struct Case {
        int y, mo, d, h, mi, s, ms;
        double expected;
    };
    // The whole part counts days and the fraction is the share of 86400 seconds: 1.1.2000 is day
    // 36526 and noon adds 0.5. The last row sits one millisecond before midnight on a leap day,
    // where rounding up would spill into 1 March.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},
        {1900, 1, 1, 0, 0, 0, 0, 2.0},
        {2000, 1, 1, 12, 0, 0, 0, 36526.5},
        {2026, 12, 14, 16, 36, 33, 0, 46370 + (16 * 3600 + 36 * 60 + 33) / 86400.0},
        {2024, 2, 29, 23, 59, 59, 999, 45351 + 86399.999 / 86400.0},
    };
    for (const Case& c : cases) {
        const TDateTime v = encodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
        // 1e-9 of a day is about 0.09 milliseconds, so a result off by one millisecond fails.
        EXPECT_NEAR(v, c.expected, 1e-9) << c.y << "-" << c.mo << "-" << c.d;
        const DateTimeParts p = decodeDateTime(v);
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.mo);
        EXPECT_EQ(p.day, c.d);
        EXPECT_EQ(p.hour, c.h);
        EXPECT_EQ(p.minute, c.mi);
        EXPECT_EQ(p.second, c.s);
        EXPECT_EQ(p.millisecond, c.ms);
    }
}

TEST(DateTime, DayOfWeekStartsOnSunday) {
    EXPECT_EQ(decodeDateTime(encodeDateTime(2026, 12, 13)).dayOfWeek, 1);  // Sunday
    EXPECT_EQ(decodeDateTime(encodeDateTime(2026, 12, 14)).dayOfWeek, 2);  // Monday
    EXPECT_EQ(decodeDateTime(encodeDateTime(2026, 12, 19)).dayOfWeek, 7);  // Saturday
    EXPECT_EQ(decodeDateTime(0).dayOfWeek, 7);                             // 30.12.1899
}

TEST(DateTime, UnixTimeRoundTripsInLocalTime) {
    // 2026-07-01 12:00:00 UTC is 14:00 in summer time; 2026-01-15 12:00 UTC is 13:00.
    const struct {
        int64_t unix;
        int hour;
    } cases[] = {{1782907200, 14}, {1768478400, 13}};
    for (const auto& c : cases) {
        const TDateTime local = fromUnixTime(c.unix);
        EXPECT_EQ(decodeDateTime(local).hour, c.hour);
        int64_t back = 0;
        ASSERT_TRUE(toUnixTime(local, back));
        EXPECT_EQ(back, c.unix);
    }
}

TEST(DosDateTime, PacksLocalTimeWithEvenSeconds) {
    struct Case {
        TDateTime value;
        uint32_t expected;
    };
    // Rebuilds the expected bits by hand: years since 1980 from bit 25, month from 21, day from
    // 16, hour from 11, minute from 5, half seconds from 0. Second 33 gives 33 / 2 = 16, the same
    // as second 32. The date half becomes unsigned before the shift by 16 because from 2044 on it
    // reaches the top bit.
    const auto pack = [](int y, int mo, int d, int h, int mi, int s) {
        return static_cast<uint32_t>((static_cast<uint32_t>((y - 1980) << 9 | mo << 5 | d) << 16) |
                                     static_cast<uint32_t>(h << 11 | mi << 5 | s / 2));
    };
    const Case cases[] = {
        {encodeDateTime(1980, 1, 1), pack(1980, 1, 1, 0, 0, 0)},
        {encodeDateTime(2026, 12, 14, 16, 36, 33), pack(2026, 12, 14, 16, 36, 32)},
        {encodeDateTime(2026, 12, 14, 16, 36, 33, 999), pack(2026, 12, 14, 16, 36, 32)},
        {encodeDateTime(2099, 12, 31, 23, 59, 59), pack(2099, 12, 31, 23, 59, 58)},
        {encodeDateTime(1979, 12, 31, 23, 59, 59), 0},
        {encodeDateTime(2100, 1, 1), 0},
        {0.0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(packedDosDateTime(c.value), c.expected);
}

TEST(DosDateTime, InsideTheDosRangeValuesOrderAsTheirPackedDateTimes) {
    const TDateTime times[] = {encodeDateTime(1980, 1, 1),
                               encodeDateTime(1999, 12, 31, 23, 59, 58),
                               encodeDateTime(2026, 12, 14, 16, 36, 32),
                               encodeDateTime(2026, 12, 14, 16, 36, 33),
                               encodeDateTime(2043, 12, 31, 23, 59, 58),
                               encodeDateTime(2099, 12, 31, 23, 59, 59)};
    // Each pair is compared in both directions, and each time with itself. 16:36:32 and 16:36:33
    // share a step, so both forms must call them equal.
    for (const TDateTime a : times)
        for (const TDateTime b : times) {
            EXPECT_EQ(dosDateTime(a) < dosDateTime(b), packedDosDateTime(a) < packedDosDateTime(b));
            EXPECT_EQ(dosDateTime(a) == dosDateTime(b),
                      packedDosDateTime(a) == packedDosDateTime(b));
        }
}

TEST(DosDateTime, TimesOutsideTheDosRangeOrderBy2SecondSteps) {
    // From earliest to latest; neighbours in one 2-second step compare equal.
    const int64_t unix[] = {-2000000000,
                            0,
                            1,
                            2,
                            86400,
                            315529200 - 2,
                            315529200,
                            1782907201,
                            4102441200 - 2,
                            4102441200,
                            4102441201,
                            4102441202,
                            int64_t{1} << 40};
    std::vector<DosDateTime> values;
    for (const int64_t u : unix) values.push_back(dosDateTimeOfUnix(u));
    // Entry i tells whether values i and i + 1 fall in one step: 0 and 1 do, 1 and 2 do not. It
    // therefore has one entry fewer than unix.
    const bool sameStep[] = {false, true,  false, false, false, false,
                             false, false, false, true,  false, false};
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        SCOPED_TRACE(unix[i]);
        EXPECT_GT(values[i], kDosNever);
        if (sameStep[i])
            EXPECT_EQ(values[i], values[i + 1]);
        else
            EXPECT_LT(values[i], values[i + 1]);
    }
    EXPECT_EQ(dosDateTime(0.0), kDosNever);
    EXPECT_LT(kDosMissing, kDosNever);
    // A file time and the same moment as a date-time give one value, and it reads back.
    for (const int64_t u : {int64_t{0}, int64_t{86401}, int64_t{4102444801}}) {
        SCOPED_TRACE(u);
        EXPECT_EQ(dosDateTimeOfUnix(u), dosDateTime(fromUnixTime(u)));
        int64_t back = 0;
        ASSERT_TRUE(unixTimeOfDos(dosDateTimeOfUnix(u), back));
        EXPECT_EQ(back, u - (u % 2));
        EXPECT_EQ(logTimeStamp(dateTimeOfDos(dosDateTimeOfUnix(u))),
                  logTimeStamp(fromUnixTime(u - (u % 2))));
    }
}

TEST(DosDateTime, OrderHoldsBeyond2043AndAboveMissing) {
    // 2044 is 64 years after 1980, and 64 << 25 sets bit 31. Read as a signed 32-bit number, such
    // a packed value would be negative and sort below 2043.
    const DosDateTime y2043 = dosDateTime(encodeDateTime(2043, 12, 31, 23, 59, 58));
    const DosDateTime y2044 = dosDateTime(encodeDateTime(2044, 1, 1));
    EXPECT_GT(y2044, y2043);
    EXPECT_GT(y2044, kDosMissing);
    EXPECT_GT(dosDateTime(encodeDateTime(1980, 1, 1)), kDosMissing);
}

TEST(DosDateTime, FileTimeAndDateTimeGiveTheSameValue) {
    const int64_t unix = 1782907201;  // 2026-07-01 14:00:01 summer time
    EXPECT_EQ(dosDateTimeOfUnix(unix), dosDateTime(fromUnixTime(unix)));
    int64_t back = 0;
    ASSERT_TRUE(unixTimeOfDos(dosDateTimeOfUnix(unix), back));
    EXPECT_EQ(back, unix - 1);  // rounded down to even seconds
    // Neither kDosMissing nor 0 stands for a moment, so there is nothing to convert.
    EXPECT_FALSE(unixTimeOfDos(kDosMissing, back));
    EXPECT_FALSE(unixTimeOfDos(0, back));
}

TEST(DateFormats, FixedFormats) {
    const TDateTime t = encodeDateTime(2026, 12, 14, 16, 36, 33);
    // The stamp is 18 characters wide with its trailing space, and single digits are padded to two
    // to keep it so.
    EXPECT_EQ(logTimeStamp(t), "14.12.26 16:36:33 ");
    EXPECT_EQ(logTimeStamp(encodeDateTime(2001, 2, 3, 4, 5, 6)), "03.02.01 04:05:06 ");
    EXPECT_EQ(archiveFolderName(t), "2026_12_14 16_36_33");
    EXPECT_EQ(archiveFolderName(encodeDateTime(2001, 2, 3, 4, 5, 6)), "2001_02_03 04_05_06");
}

TEST(DateFormats, SystemFormatsFollowTheLocale) {
    const TDateTime t = encodeDateTime(2026, 12, 14, 16, 36, 33);
    // The expected texts depend on the C locale's month/day/year order. setlocale changes it for
    // the whole process, not only for this test.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(systemShortDate(t), "12/14/26");
    EXPECT_EQ(systemLongTime(t), "16:36:33");
    EXPECT_EQ(systemDateTime(t), "12/14/26 16:36:33");
}

}  // namespace
}  // namespace tandrel
