#pragma once
// Dates and times as the original platform passes them: file times (100 ns since 1601-01-01
// UTC, one number), their local-time form, broken-down times, and the date and time texts of
// the user's default locale (English names, a 12-hour clock), written from pictures such as
// "MMM dd yyyy" or "ddd".

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

namespace lumexo {

struct SYSTEMTIME {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;      // 1 = January
    std::uint16_t wDayOfWeek = 0;  // 0 = Sunday
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

// GetTimeFormat flags.
inline constexpr DWORD TIME_NOSECONDS = 0x00000002;

// The file time shifted by this machine's offset from UTC at that moment. False for a time
// the system cannot convert.
[[nodiscard]] bool FileTimeToLocalFileTime(std::uint64_t fileTime, std::uint64_t* localTime);
// Breaks a file time into its parts (no time zone applied). False past the year 30827.
[[nodiscard]] bool FileTimeToSystemTime(std::uint64_t fileTime, SYSTEMTIME* systemTime);
// -1, 0 or 1 as `a` is before, equal to or after `b`.
int CompareFileTime(std::uint64_t a, std::uint64_t b);

// The date of `time` in `picture` ("d", "dd", "ddd", "dddd", "M", "MM", "MMM", "MMMM", "y",
// "yy", "yyyy", text in single quotes kept as it is); an empty picture gives the locale's short
// date "M/d/yyyy". `locale` 0 is the user's default, the only one there is.
std::u16string GetDateFormat(DWORD locale, const SYSTEMTIME& time, std::u16string_view picture);
// The time of day in the locale's own format "h:mm:ss tt", without ":ss" under TIME_NOSECONDS.
std::u16string GetTimeFormat(DWORD locale, DWORD flags, const SYSTEMTIME& time);

}  // namespace lumexo
