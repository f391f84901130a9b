#include "platform/base/date_time.h"

#include <ctime>

namespace lumexo {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;  // 1601-01-01 to 1970-01-01
constexpr std::uint16_t kMaxYear = 30827;

constexpr const char16_t* kMonthNames[] = {u"January",   u"February", u"March",    u"April",
                                           u"May",       u"June",     u"July",     u"August",
                                           u"September", u"October",  u"November", u"December"};
constexpr const char16_t* kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};

std::u16string Number(int value, int width) {
    std::u16string text;
    for (int v = value; v > 0; v /= 10)
        text.insert(text.begin(), static_cast<char16_t>(u'0' + v % 10));
    if (text.empty())
        text = u"0";
    while (static_cast<int>(text.size()) < width)
        text.insert(text.begin(), u'0');
    return text;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t days, int* year, unsigned* month, unsigned* day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(yearOfEra) + static_cast<int>(era * 400) + (*month <= 2 ? 1 : 0);
}

}  // namespace

bool FileTimeToLocalFileTime(std::uint64_t fileTime, std::uint64_t* localTime) {
    if (!localTime)
        return false;
    const std::int64_t unixSeconds =
        static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kUnixEpochSeconds;
    const auto when = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    if (!localtime_r(&when, &parts))
        return false;
    const std::int64_t offsetTicks =
        static_cast<std::int64_t>(parts.tm_gmtoff) * static_cast<std::int64_t>(kTicksPerSecond);
    if (offsetTicks < 0 && fileTime < static_cast<std::uint64_t>(-offsetTicks))
        return false;
    *localTime = static_cast<std::uint64_t>(static_cast<std::int64_t>(fileTime) + offsetTicks);
    return true;
}

bool FileTimeToSystemTime(std::uint64_t fileTime, SYSTEMTIME* systemTime) {
    if (!systemTime)
        return false;
    const std::uint64_t totalSeconds = fileTime / kTicksPerSecond;
    const auto days = static_cast<std::int64_t>(totalSeconds / 86400);
    const auto secondsOfDay = static_cast<unsigned>(totalSeconds % 86400);
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days - kUnixEpochSeconds / 86400, &year, &month, &day);
    if (year > kMaxYear)
        return false;
    systemTime->wYear = static_cast<std::uint16_t>(year);
    systemTime->wMonth = static_cast<std::uint16_t>(month);
    systemTime->wDay = static_cast<std::uint16_t>(day);
    // 1601-01-01 was a Monday.
    systemTime->wDayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);
    systemTime->wHour = static_cast<std::uint16_t>(secondsOfDay / 3600);
    systemTime->wMinute = static_cast<std::uint16_t>(secondsOfDay / 60 % 60);
    systemTime->wSecond = static_cast<std::uint16_t>(secondsOfDay % 60);
    systemTime->wMilliseconds = static_cast<std::uint16_t>(fileTime % kTicksPerSecond / 10000);
    return true;
}

int CompareFileTime(std::uint64_t a, std::uint64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

std::u16string GetDateFormat(DWORD, const SYSTEMTIME& time, std::u16string_view picture) {
    if (picture.empty())
        picture = u"M/d/yyyy";
    std::u16string text;
    for (std::size_t i = 0; i < picture.size();) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            const std::size_t end = picture.find(u'\'', i + 1);
            const std::size_t stop = end == std::u16string_view::npos ? picture.size() : end;
            text += picture.substr(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        const int monthIndex = (time.wMonth >= 1 && time.wMonth <= 12) ? time.wMonth - 1 : 0;
        const std::u16string_view month = kMonthNames[monthIndex];
        const std::u16string_view weekday = kDayNames[time.wDayOfWeek % 7];
        if (c == u'd') {
            if (run == 1 || run == 2)
                text += Number(time.wDay, static_cast<int>(run));
            else
                text += run == 3 ? weekday.substr(0, 3) : weekday;
        } else if (c == u'M') {
            if (run == 1 || run == 2)
                text += Number(time.wMonth, static_cast<int>(run));
            else
                text += run == 3 ? month.substr(0, 3) : month;
        } else if (c == u'y') {
            text +=
                run <= 2 ? Number(time.wYear % 100, static_cast<int>(run)) : Number(time.wYear, 4);
        } else {
            text.append(run, c);
        }
        i += run;
    }
    return text;
}

std::u16string GetTimeFormat(DWORD, DWORD flags, const SYSTEMTIME& time) {
    const int hour12 = time.wHour % 12 == 0 ? 12 : time.wHour % 12;
    std::u16string text = Number(hour12, 1) + u":" + Number(time.wMinute, 2);
    if (!(flags & TIME_NOSECONDS))
        text += u":" + Number(time.wSecond, 2);
    text += time.wHour < 12 ? u" AM" : u" PM";
    return text;
}

}  // namespace lumexo
