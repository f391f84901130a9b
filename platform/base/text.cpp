/*
 * Converts text between UTF-8, WTF-8, UTF-16 and Windows-1252, and supplies case-insensitive
 * comparison, trimming, markup escaping and lenient number reading. The UTF-8 and WTF-8 converters
 * share one decoder and one encoder, and a flag decides what a lone surrogate becomes. Malformed
 * input is replaced rather than reported, so the converters have no failure result. Two case rules
 * live side by side: one folds to upper case and covers Latin, Greek and Cyrillic letters, the
 * other lowers A to Z and leaves other characters alone.
 */
#include "platform/base/text.h"

#include <array>
#include <climits>

namespace lumexo {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined positions.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsSpace(char32_t c) {
    // A byte from 0x80 up never matches, whether char is signed or not, because a negative char
    // widens to a huge char32_t.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips leading spaces, takes one optional sign, then reads digits up to the first other
// character, clamping the result to the range of int. "12px" gives 12; text without digits, such
// as "" or "-", gives 0.
template <typename Char>
int IntegerOfTextImpl(std::basic_string_view<Char> text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(static_cast<char32_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == Char('+') || text[i] == Char('-'))) {
        negative = text[i] == Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= Char('0') && text[i] <= Char('9'); ++i) {
        value = value * 10 + (text[i] - Char('0'));
        // Clamping at every digit keeps the next multiplication by 10 far from overflowing long
        // long, however long the text is. The limit is INT_MAX + 1 rather than INT_MAX so that
        // "-2147483648" can still reach INT_MIN after the sign is applied.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// What the converters make of a lone surrogate: U+FFFD (UTF-8), or the code unit itself in its
// three-byte form (WTF-8).
enum class Surrogates { kReplace, kKeep };

// UTF-8 decoding into `begin`, which has room for one code unit per byte (never fewer are
// needed); with kKeep, three-byte forms of surrogate code units decode to those code units
// instead of U+FFFD. The result is how many code units were written.
size_t DecodeUtf8Into(std::string_view utf8, Surrogates surrogates, char16_t* const begin) {
    const bool keepSurrogates = surrogates == Surrogates::kKeep;
    char16_t* at = begin;
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            *at++ = lead;
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            *at++ = kReplacement;
            // A stray continuation byte such as 0x80, or a lead byte from 0xF8 up, costs one byte
            // and yields one U+FFFD.
            ++i;
            continue;
        }
        // On a failure, j is left at the offset of the first byte that does not belong to the
        // sequence, or at the end of the input; the skip below depends on it.
        bool ok = true;
        size_t j = 1;
        for (; j <= static_cast<size_t>(extra); ++j) {
            if (i + j >= utf8.size()) {
                ok = false;
                break;
            }
            unsigned char c = static_cast<unsigned char>(utf8[i + j]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // The smallest code point that needs each number of extra bytes. A smaller value is an
        // overlong form and is refused: C0 80 decodes to 0, which is below 0x80. The upper limit
        // is needed too, since lead bytes 0xF5..0xF7 pass the mask above.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF && !keepSurrogates)) {
            *at++ = kReplacement;
            // A complete but refused sequence is skipped whole. A broken one is skipped only up to
            // the offending byte, which is then read again as a new lead: E2 82 41 gives U+FFFD
            // and then "A".
            i += ok ? extra + 1 : j;
            continue;
        }
        // Four bytes make two code units, so the output never passes the input's length.
        if (cp < 0x10000) {
            *at++ = static_cast<char16_t>(cp);
        } else {
            // U+1F600 leaves 0xF600 here; its upper ten bits, 0x3D, give 0xD83D and its lower ten,
            // 0x200, give 0xDE00.
            cp -= 0x10000;
            *at++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *at++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        i += extra + 1;
    }
    return static_cast<size_t>(at - begin);
}

// The same into a string of its own, sized once and written in place.
std::u16string DecodeUtf8(std::string_view utf8, Surrogates surrogates) {
    std::u16string out(utf8.size(), u'\0');
    // Cuts the worst-case size down to the code units really written.
    out.resize(DecodeUtf8Into(utf8, surrogates, out.data()));
    return out;
}

// The code point at `i` of `utf16` as UTF-8 encoding writes it (a pair read as one, an
// unpaired surrogate kept or replaced), and how many code units it took.
char32_t CodePointAt(std::u16string_view utf16, size_t i, bool keepSurrogates, size_t* units) {
    char32_t c = utf16[i];
    *units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
        *units = 2;
        // The reverse of the split in the decoder: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        return 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
    }
    if (c >= 0xD800 && c <= 0xDFFF && !keepSurrogates)
        return kReplacement;
    return c;
}

size_t Utf8Length(char32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// UTF-8 encoding; with kKeep, an unpaired surrogate is encoded as its own three-byte form
// instead of U+FFFD. The length is counted first, so the result is sized once and written in
// place.
std::string EncodeUtf8(std::u16string_view utf16, Surrogates surrogates) {
    // Both passes below must see the same code points, hence the one shared flag and CodePointAt.
    // If they differed, the writes would no longer fit the counted length.
    const bool keepSurrogates = surrogates == Surrogates::kKeep;
    size_t length = 0;
    for (size_t i = 0, units = 0; i < utf16.size(); i += units)
        length += Utf8Length(CodePointAt(utf16, i, keepSurrogates, &units));
    std::string out(length, '\0');
    char* at = out.data();
    for (size_t i = 0, units = 0; i < utf16.size(); i += units) {
        const char32_t cp = CodePointAt(utf16, i, keepSurrogates, &units);
        if (cp < 0x80) {
            *at++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *at++ = static_cast<char>(0xC0 | (cp >> 6));
            *at++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *at++ = static_cast<char>(0xE0 | (cp >> 12));
            *at++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *at++ = static_cast<char>(0xF0 | (cp >> 18));
            *at++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *at++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    return DecodeUtf8(utf8, Surrogates::kReplace);
}

// The caller provides room for utf8.size() code units; no terminating zero is written, so the
// returned count is what marks the end.
size_t Utf8ToUtf16(std::string_view utf8, char16_t* out) {
    return DecodeUtf8Into(utf8, Surrogates::kReplace, out);
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    return EncodeUtf8(utf16, Surrogates::kReplace);
}

std::u16string Wtf8ToUtf16(std::string_view wtf8) {
    return DecodeUtf8(wtf8, Surrogates::kKeep);
}

std::string Utf16ToWtf8(std::u16string_view utf16) {
    return EncodeUtf8(utf16, Surrogates::kKeep);
}

std::string Utf16ToAnsi(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char16_t c = utf16[i];
        // In these ranges the byte equals the code unit, so no table lookup is needed.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        char mapped = '?';
        // The index in the table is the byte's distance from 0x80: U+20AC at index 0 becomes byte
        // 0x80. Characters not found keep the "?".
        for (size_t k = 0; k < kCp1252High.size(); ++k) {
            if (kCp1252High[k] != 0 && kCp1252High[k] == c) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        // A surrogate pair is one character and becomes one "?".
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF)
            ++i;
        out.push_back(mapped);
    }
    return out;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
    std::u16string out;
    out.reserve(ansi.size());
    for (char ch : ansi) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F) {
            // The undefined positions map to the C1 control of the same number.
            char16_t mapped = kCp1252High[b - 0x80];
            out.push_back(mapped != 0 ? mapped : static_cast<char16_t>(b));
        } else {
            out.push_back(b);
        }
    }
    return out;
}

// Folds towards upper case, one code unit to one code unit, so folded text keeps its length.
// Characters outside the ranges handled here come back unchanged, and so do surrogates.
char16_t FoldCase(char16_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 32) : c;
    // 0xF7 is the division sign, not a letter; subtracting 32 would turn it into 0xD7, the
    // multiplication sign.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 32);
    if (c == 0xFF)
        return 0x178;
    // Latin Extended-A: pairs of upper and lower case, with the odd stretch 0x139..0x148 and
    // 0x179..0x17E where the upper case is at the odd position.
    if (c >= 0x100 && c <= 0x17F) {
        // Here 0x13A folds to 0x139, while under the general rule further down 0x101 folds to
        // 0x100.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
        // These have no partner next to them; the rule below would fold 0x131 to 0x130, 0x149 to
        // 0x148 and 0x17F to 0x17E.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
    }
    // Greek.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return static_cast<char16_t>(c - 32);
    // Final sigma folds to the same capital as the ordinary sigma 0x3C3, so the two compare equal.
    if (c == 0x3C2)
        return 0x3A3;
    // Cyrillic.
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 32);
    // This row lies 80 above its capitals rather than 32: 0x451 folds to 0x401.
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    return c;
}

std::u16string FoldCase(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out)
        c = FoldCase(c);
    return out;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    // Folding never changes the length, so texts of different lengths cannot match.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

bool StartsWithIgnoreCase(std::u16string_view text, std::u16string_view affix) {
    // The size test must come first, or a short text would be compared through a clipped substr.
    // An empty affix matches any text.
    return text.size() >= affix.size() && EqualsIgnoreCase(text.substr(0, affix.size()), affix);
}

bool EndsWithIgnoreCase(std::u16string_view text, std::u16string_view affix) {
    // Without the size test first, the subtraction would wrap around for a text shorter than the
    // affix and substr would throw.
    return text.size() >= affix.size() &&
           EqualsIgnoreCase(text.substr(text.size() - affix.size()), affix);
}

namespace {

// Bytes of multi-byte UTF-8 sequences are outside A to Z and pass through unchanged, so this can
// be applied to UTF-8 text.
template <typename Char>
Char AsciiLowerOf(Char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c + 32) : c;
}

// Returns a view into the caller's text, not a copy, so that text must outlive the result.
// Trimming spaces from "  ab " finds first = 2 and last = 3, which gives length 2.
template <typename Char>
std::basic_string_view<Char> TrimOf(std::basic_string_view<Char> text,
                                    std::basic_string_view<Char> characters) {
    const std::size_t first = text.find_first_not_of(characters);
    // Nothing is left to keep, so the result is an empty view at the end of the text. Past this
    // test the backward search is sure to find a character.
    if (first == std::basic_string_view<Char>::npos)
        return text.substr(text.size());
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

}  // namespace

std::u16string AsciiLower(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out)
        c = AsciiLowerOf(c);
    return out;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        c = AsciiLowerOf(c);
    return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLowerOf(a[i]) != AsciiLowerOf(b[i]))
            return false;
    }
    return true;
}

std::u16string_view Trim(std::u16string_view text, std::u16string_view characters) {
    return TrimOf(text, characters);
}

std::string_view Trim(std::string_view text, std::string_view characters) {
    return TrimOf(text, characters);
}

// Works in a single pass, so the "&" of an inserted entity is not escaped again. Text that is
// already escaped is escaped once more: "&lt;" becomes "&amp;lt;".
std::u16string EscapeMarkup(std::u16string_view text, EscapeApostrophe apostrophe) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            case u'\'':
                if (apostrophe == EscapeApostrophe::kYes)
                    out += u"&apos;";
                else
                    out += c;
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The result is 0 to 15, or -1 for a character that is not a hex digit; callers must test for the
// negative value before using it.
int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

int IntegerOfText(std::u16string_view text) {
    return IntegerOfTextImpl(text);
}

int IntegerOfText(std::string_view text) {
    return IntegerOfTextImpl(text);
}

}  // namespace lumexo
