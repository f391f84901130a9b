/*
 * Turns cookie text into a ParsedCookie and date text into Unix seconds. ParseCookieData cuts its
 * input at the semicolons, reads the first piece as name and value and the others as attributes,
 * and hands the value of "expires" to ParseCookieDate. That function splits a date into tokens and
 * offers each one to the readers for time, day, month and year, in that order. No state is kept
 * between calls and no clock is read, so deciding whether a cookie has expired is left to the
 * caller.
 */
#include "platform/inet/cookie_parser.h"

#include <vector>

#include "platform/base/text.h"

namespace lumexo::inet {
namespace {

// Names and values lose the spaces and tabs around them, nothing else.
constexpr std::u16string_view kBlanks = u" \t";

// The colon (0x3A) falls between two of these ranges on purpose: "08:49:37" has to stay one token
// for ParseTime. The hyphen (0x2D) is a delimiter, so "06-Nov-94" gives three tokens.
bool IsDateDelimiter(char16_t c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
           (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Reads 1 to maxDigits leading digits; the count read, 0 when none.
std::size_t ReadNumber(std::u16string_view token, std::size_t maxDigits, int& value) {
    std::size_t count = 0;
    value = 0;
    // Digits beyond maxDigits stay unread, so the caller has to look at the character after the
    // count to tell "19" from the start of "1994".
    while (count < token.size() && count < maxDigits && IsDigit(token[count]))
        value = value * 10 + (token[count++] - u'0');
    return count;
}

// Takes one or two digits for each part with ":" between them. The outputs may be partly written
// when it returns false, which is why ParseCookieDate passes scratch variables.
bool ParseTime(std::u16string_view token, int& hour, int& minute, int& second) {
    int* parts[] = {&hour, &minute, &second};
    for (int i = 0; i < 3; ++i) {
        std::size_t used = ReadNumber(token, 2, *parts[i]);
        if (used == 0)
            return false;
        token.remove_prefix(used);
        if (i < 2) {
            if (token.empty() || token.front() != u':')
                return false;
            token.remove_prefix(1);
        }
    }
    // Text may follow the seconds, but a third digit may not: "08:49:37GMT" is a time, "08:49:375"
    // is not.
    return token.empty() || !IsDigit(token.front());
}

// Month number 1 to 12, or 0 for no month. Three letters decide, so "Nov" and "november" both give
// 11.
int MonthOf(std::u16string_view token) {
    static constexpr std::u16string_view kMonths[] = {u"jan", u"feb", u"mar", u"apr",
                                                      u"may", u"jun", u"jul", u"aug",
                                                      u"sep", u"oct", u"nov", u"dec"};
    if (token.size() < 3)
        return 0;
    std::u16string prefix = AsciiLower(token.substr(0, 3));
    for (int i = 0; i < 12; ++i) {
        if (prefix == kMonths[i])
            return i + 1;
    }
    return 0;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int year, int month, int day) {
    // Years are counted from March here, which puts the leap day at the end: January and February
    // belong to the year before. 1970-01-01 becomes year 1969 with era 4, yearOfEra 369 and
    // dayOfYear 306, so dayOfEra is 135080 and the result 584388 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

}  // namespace

std::optional<std::int64_t> ParseCookieDate(std::u16string_view text) {
    std::optional<int> hour, minute, second, day, month, year;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsDateDelimiter(text[i]))
            ++i;
        std::size_t start = i;
        while (i < text.size() && !IsDateDelimiter(text[i]))
            ++i;
        std::u16string_view token = text.substr(start, i - start);
        // Only delimiters at the end of the text give an empty token; the outer loop then ends.
        if (token.empty())
            continue;
        int h = 0, m = 0, s = 0, number = 0;
        // The order of these tests matters, and each part keeps the first token that fits it. In
        // "06-Nov-94", "06" is taken as the day, so "94" fails the day test and becomes the year.
        // A weekday or "GMT" fits no test and is skipped; the time is taken as UTC.
        if (!hour && ParseTime(token, h, m, s)) {
            hour = h;
            minute = m;
            second = s;
        } else if (std::size_t used = ReadNumber(token, 2, number);
                   !day && used > 0 && (used == token.size() || !IsDigit(token[used]))) {
            day = number;
        } else if (int monthNumber = MonthOf(token); !month && monthNumber != 0) {
            month = monthNumber;
        } else if (std::size_t yearDigits = ReadNumber(token, 4, number);
                   !year && yearDigits >= 2 &&
                   (yearDigits == token.size() || !IsDigit(token[yearDigits]))) {
            year = number;
        }
    }
    // Minute and second are set together with hour, so testing hour covers all three.
    if (!hour || !day || !month || !year)
        return std::nullopt;
    int fullYear = *year;
    if (fullYear >= 70 && fullYear <= 99)
        fullYear += 1900;
    else if (fullYear >= 0 && fullYear <= 69)
        fullYear += 2000;
    // Years of three digits are not expanded above and fail the lower bound here.
    if (*day < 1 || *day > 31 || fullYear < 1601 || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    return DaysFromCivil(fullYear, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

std::optional<ParsedCookie> ParseCookieData(std::u16string_view data) {
    std::vector<std::u16string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t semicolon = data.find(u';', start);
        // For the last piece semicolon is npos, and substr cuts the oversized count to what is
        // left.
        pieces.push_back(data.substr(start, semicolon - start));
        if (semicolon == std::u16string_view::npos)
            break;
        start = semicolon + 1;
    }
    ParsedCookie cookie;
    std::u16string_view first = pieces.front();
    // Only the first "=" separates, so "a=b=c" has the name "a" and the value "b=c".
    if (std::size_t equals = first.find(u'='); equals != std::u16string_view::npos) {
        cookie.name = Trim(first.substr(0, equals), kBlanks);
        cookie.value = Trim(first.substr(equals + 1), kBlanks);
    } else {
        cookie.value = Trim(first, kBlanks);
    }
    if (cookie.name.empty() && cookie.value.empty())
        return std::nullopt;

    for (std::size_t p = 1; p < pieces.size(); ++p) {
        std::u16string_view piece = pieces[p];
        std::size_t equals = piece.find(u'=');
        std::u16string name = AsciiLower(Trim(piece.substr(0, equals), kBlanks));
        std::u16string_view value = equals == std::u16string_view::npos
                                        ? std::u16string_view()
                                        : Trim(piece.substr(equals + 1), kBlanks);
        if (name == u"expires") {
            // A date that can't be read leaves the expiry from an earlier "expires" in place.
            if (auto when = ParseCookieDate(value))
                cookie.expiresUnixSeconds = when;
        } else if (name == u"max-age") {
            bool negative = value.starts_with(u'-');
            std::u16string_view digits = negative ? value.substr(1) : value;
            if (digits.empty())
                continue;
            std::int64_t seconds = 0;
            bool valid = true;
            for (char16_t c : digits) {
                if (!IsDigit(c)) {
                    valid = false;
                    break;
                }
                // Further digits are still checked but no longer added once the number reaches
                // 10^12. The result stays below 10^13, so neither this sum nor adding the current
                // time to it can overflow.
                if (seconds < 1'000'000'000'000)
                    seconds = seconds * 10 + (c - u'0');
            }
            if (valid)
                cookie.maxAgeSeconds = negative ? -seconds : seconds;
        } else if (name == u"domain") {
            std::u16string_view domain = value;
            if (domain.starts_with(u'.'))
                domain.remove_prefix(1);
            if (!domain.empty())
                cookie.domain = AsciiLower(domain);
        } else if (name == u"path") {
            if (value.starts_with(u'/'))
                cookie.path = std::u16string(value);
        } else if (name == u"secure") {
            cookie.secure = true;
        } else if (name == u"httponly") {
            cookie.httpOnly = true;
        }
    }
    return cookie;
}

}  // namespace lumexo::inet
