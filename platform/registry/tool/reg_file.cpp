/*
 * Converts between the bytes of a .reg file and a list of keys with their values. Reading decodes
 * the bytes to UTF-16, joins continued hex lines, and then takes the logical lines in turn: the
 * header first, then key lines, with each value line added to the latest key. It stops at the
 * first bad line and names it by number. Writing goes the other way and uses quoted text or dword
 * where that form holds the data exactly, and hex otherwise. Both directions must agree on the
 * escapes and on the hex spelling of names.
 */
#include "platform/registry/tool/reg_file.h"

#include <cstdio>
#include <optional>

#include "platform/base/text.h"
#include "platform/registry/registry.h"

namespace lumexo::reg_tool {

namespace {

constexpr std::u16string_view kHeader = u"Windows Registry Editor Version 5.00";
// Hex data lines are wrapped so that no line is longer than this.
constexpr std::size_t kLineWidth = 80;

// Spaces and tabs around the parts of a line, and the return of a line that ended in CRLF.
constexpr std::u16string_view kBlanks = u" \t\r";

// The logical lines of the text with their first physical line numbers; hex data continued
// with a trailing "\" are joined.
struct Line {
    std::u16string text;
    int number;
};

std::vector<Line> LogicalLines(std::u16string_view text) {
    std::vector<Line> lines;
    int number = 0;
    bool continuing = false;
    while (!text.empty()) {
        std::size_t end = text.find(u'\n');
        std::u16string_view physical = text.substr(0, end);
        // The last line may lack a newline. `end` is then npos, the substr above took the whole
        // rest, and clearing the view ends the loop.
        text.remove_prefix(end == std::u16string_view::npos ? text.size() : end + 1);
        ++number;
        std::u16string_view trimmed = Trim(physical, kBlanks);
        if (continuing) {
            lines.back().text += trimmed;
        } else {
            lines.push_back({std::u16string(trimmed), number});
        }
        std::u16string& current = lines.back().text;
        // Just value lines can be continued, so a comment that ends in a backslash does not
        // swallow the line after it. The "=hex" test below does the same for string values, where
        // a backslash is data.
        bool isValue = !current.empty() && (current[0] == u'"' || current[0] == u'@');
        // A line that is already being continued holds "=hex" (that is why it continues):
        // searching the whole joined line again at each physical line would make a long value
        // cost the square of its length.
        continuing = isValue && !current.empty() && current.back() == u'\\' &&
                     (continuing || current.find(u"=hex") != std::u16string::npos);
        if (continuing)
            current.pop_back();
    }
    return lines;
}

// Reads a quoted string at the start of `text` (which begins with '"'), undoing \\ and \".
// Returns the characters consumed, 0 when the closing quote is missing.
std::size_t ReadQuoted(std::u16string_view text, std::u16string* out) {
    out->clear();
    for (std::size_t i = 1; i < text.size(); ++i) {
        char16_t c = text[i];
        // Takes the escaped character and steps over both. A backslash before another character is
        // kept, so \t stays two characters.
        if (c == u'\\' && i + 1 < text.size() && (text[i + 1] == u'\\' || text[i + 1] == u'"')) {
            *out += text[++i];
        } else if (c == u'"') {
            // The shortest string, "", consumes 2 characters, so the 0 returned below cannot be
            // mistaken for a success.
            return i + 1;
        } else {
            *out += c;
        }
    }
    return 0;
}

bool ParseHexBytes(std::u16string_view text, std::vector<std::uint8_t>* data) {
    data->clear();
    text = Trim(text, kBlanks);
    // Empty text is valid: "hex:" with nothing after it is a value with zero bytes of data.
    if (text.empty())
        return true;
    while (true) {
        // Without a further comma, substr takes the whole rest as the last pair. An empty pair, as
        // in 01,,02, fails the size test below.
        std::size_t comma = text.find(u',');
        std::u16string_view pair = Trim(text.substr(0, comma), kBlanks);
        if (pair.size() != 2 || HexDigitValue(pair[0]) < 0 || HexDigitValue(pair[1]) < 0)
            return false;
        data->push_back(
            static_cast<std::uint8_t>(HexDigitValue(pair[0]) * 16 + HexDigitValue(pair[1])));
        if (comma == std::u16string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
        if (Trim(text, kBlanks).empty())
            return true;  // a trailing comma
    }
}

// A name that holds a line break or another control character cannot stand in a line as it
// is; it is written as "hex:" and the bytes of its UTF-16LE form, a spelling that older files
// never held (it was an error).
constexpr std::u16string_view kHexName = u"hex:";

// The units below 0x20 include the line feed, at which LogicalLines splits, and the return and
// tab, which it trims.
bool NeedsHexName(std::u16string_view name) {
    for (char16_t c : name) {
        if (c < 0x20)
            return true;
    }
    return false;
}

std::u16string HexName(std::u16string_view name) {
    static const char16_t kDigits[] = u"0123456789abcdef";
    std::u16string out(kHexName);
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Low byte first: the name "a" plus a line feed gives hex:61,00,0a,00. The comma test
        // leaves out just the comma before the very first byte.
        for (int shift : {0, 8}) {
            const unsigned byte = (name[i] >> shift) & 0xFF;
            if (i != 0 || shift != 0)
                out += u',';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
        }
    }
    return out;
}

// The name spelled by the hex bytes after "hex:"; nothing when they do not spell one.
std::optional<std::u16string> ReadHexName(std::u16string_view hex) {
    std::vector<std::uint8_t> bytes;
    // Each UTF-16 unit takes two bytes, so an odd count spells no name. The loop below joins them
    // low byte first, and 0a,00 becomes 0x000A. No bytes at all give an empty name, which is still
    // a result.
    if (!ParseHexBytes(hex, &bytes) || bytes.size() % 2 != 0)
        return std::nullopt;
    std::u16string name;
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        name += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return name;
}

bool ParseData(std::u16string_view text, RegFileValue* value, std::string* reason) {
    // A bare hyphen asks for the value to be removed. Type and data stay at their defaults, and
    // the import does not read them for a removal.
    if (text == u"-") {
        value->remove = true;
        return true;
    }
    if (!text.empty() && text[0] == u'"') {
        std::u16string content;
        std::size_t used = ReadQuoted(text, &content);
        // Anything but blanks after the closing quote is refused too, so that text behind the
        // string is not silently lost.
        if (used == 0 || !Trim(text.substr(used), kBlanks).empty()) {
            *reason = "the string value is not closed by a quotation mark";
            return false;
        }
        value->type = REG_SZ;
        value->data = RegStringBytes(content);
        return true;
    }
    if (text.starts_with(u"dword:")) {
        std::u16string_view digits = text.substr(6);
        // Eight digits are the most that 32 bits can hold, so the sum below cannot overflow. For
        // example, 1f gives 1 * 16 + 15 = 31.
        if (digits.empty() || digits.size() > 8) {
            *reason = "dword data need 1 to 8 hexadecimal digits";
            return false;
        }
        DWORD number = 0;
        for (char16_t c : digits) {
            int digit = HexDigitValue(c);
            if (digit < 0) {
                *reason = "dword data need 1 to 8 hexadecimal digits";
                return false;
            }
            number = number * 16 + static_cast<DWORD>(digit);
        }
        value->type = REG_DWORD;
        value->data = RegDwordBytes(number);
        return true;
    }
    if (text.starts_with(u"hex")) {
        std::u16string_view rest = text.substr(3);
        // Plain "hex:" means binary data; a number in parentheses replaces this type.
        DWORD type = REG_BINARY;
        if (!rest.empty() && rest[0] == u'(') {
            std::size_t close = rest.find(u')');
            // `close` counts from the opening parenthesis at 0, so "(7):" gives 2 and one digit. A
            // value of 1 means that there are no digits, and more than 9 means more than 8 digits,
            // too many for a DWORD.
            if (close == std::u16string_view::npos || close == 1 || close > 9) {
                *reason = "hex(type) needs a hexadecimal type number";
                return false;
            }
            type = 0;
            for (char16_t c : rest.substr(1, close - 1)) {
                int digit = HexDigitValue(c);
                if (digit < 0) {
                    *reason = "hex(type) needs a hexadecimal type number";
                    return false;
                }
                type = type * 16 + static_cast<DWORD>(digit);
            }
            // Leaves the text from the colon on, so that both spellings go through the same check
            // below.
            rest.remove_prefix(close + 1);
        }
        if (rest.empty() || rest[0] != u':') {
            *reason = "hex data must follow \"hex:\" or \"hex(type):\"";
            return false;
        }
        if (!ParseHexBytes(rest.substr(1), &value->data)) {
            *reason = "hex data must be pairs of hexadecimal digits separated by commas";
            return false;
        }
        value->type = type;
        return true;
    }
    *reason = "unknown data (expected \"text\", dword:, hex:, hex(type): or -)";
    return false;
}

// `line` must not be empty, since its first character is read untested. ParseRegFile passes lines
// that begin with a quote or "@".
bool ParseValueLine(std::u16string_view line, RegFileValue* value, std::string* reason) {
    std::size_t used = 0;
    // Tried before the plain "@" case, which would take the line for the default value and then
    // stumble over "hex:" where "=" should stand.
    if (line.starts_with(u"@") && line.substr(1).starts_with(kHexName)) {
        const std::size_t equals = line.find(u'=');
        // This runs before `equals` is tested. Without an "=" the count becomes huge, substr clips
        // it to the end of the line, and the test below rejects the line.
        std::optional<std::u16string> name =
            ReadHexName(line.substr(1 + kHexName.size(), equals - 1 - kHexName.size()));
        if (equals == std::u16string_view::npos || !name) {
            *reason = "a hex value name must be pairs of hexadecimal digits before \"=\"";
            return false;
        }
        value->name = std::move(*name);
        used = equals;
    } else if (line[0] == u'@') {
        value->name.clear();
        used = 1;
    } else {
        used = ReadQuoted(line, &value->name);
        if (used == 0) {
            *reason = "the value name is not closed by a quotation mark";
            return false;
        }
    }
    // In all three forms `used` ends right after the name, so the rest must start with "=", with
    // blanks allowed before it.
    std::u16string_view rest = Trim(line.substr(used), kBlanks);
    if (rest.empty() || rest[0] != u'=') {
        *reason = "\"=\" must follow the value name";
        return false;
    }
    return ParseData(Trim(rest.substr(1), kBlanks), value, reason);
}

std::string LineError(int number, const std::string& reason) {
    return "line " + std::to_string(number) + ": " + reason;
}

void AppendQuoted(std::u16string* out, std::u16string_view text) {
    *out += u'"';
    // The counterpart of ReadQuoted: C:\x is written as C:\\x and read back unchanged.
    for (char16_t c : text) {
        if (c == u'\\' || c == u'"')
            *out += u'\\';
        *out += c;
    }
    *out += u'"';
}

// True when `data` is exactly one string with its terminator that a quoted form can carry.
bool IsPlainString(const std::vector<std::uint8_t>& data) {
    if (data.size() < 2 || data.size() % 2 != 0)
        return false;
    // The loop leaves out the last unit, which must be the terminator. An earlier zero would not
    // be told apart from the end, and a line break would split the line, so such data go out as
    // hex, as does a string without a terminator. Two zero bytes alone pass and are written as "".
    for (std::size_t i = 0; i + 2 < data.size(); i += 2) {
        char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == u'\0' || c == u'\r' || c == u'\n')
            return false;
    }
    return data[data.size() - 2] == 0 && data[data.size() - 1] == 0;
}

void AppendHex(std::u16string* out,
               std::u16string_view prefix,
               const std::vector<std::uint8_t>& data) {
    static const char16_t kDigits[] = u"0123456789abcdef";
    // A line is broken once it holds more than 76 characters. With the 8 characters of "a"=hex: in
    // front, the first line takes 23 bytes (8 + 69 = 77) before the backslash; a continuation line
    // takes 25 (2 + 75 = 77).
    std::size_t lineStart = out->size();
    *out += prefix;
    for (std::size_t i = 0; i < data.size(); ++i) {
        bool last = i + 1 == data.size();
        // Room for "xx," and a possible continuation "\".
        if (out->size() - lineStart + 4 > kLineWidth) {
            *out += u"\\\r\n  ";
            // The two spaces just added belong to the new line, so its length is counted from
            // before them.
            lineStart = out->size() - 2;
        }
        *out += kDigits[data[i] >> 4];
        *out += kDigits[data[i] & 0xF];
        if (!last)
            *out += u',';
    }
}

void AppendValue(std::u16string* out, const RegFileValue& value) {
    std::size_t lineStart = out->size();
    if (value.name.empty())
        *out += u'@';
    else if (NeedsHexName(value.name))
        *out += u"@" + HexName(value.name);
    else
        AppendQuoted(out, value.name);
    *out += u'=';
    if (value.remove) {
        *out += u'-';
    } else if (value.type == REG_SZ && IsPlainString(value.data)) {
        // Copies the units without the terminator, which the quoted form does not show.
        std::u16string text;
        for (std::size_t i = 0; i + 2 < value.data.size(); i += 2)
            text += static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
        AppendQuoted(out, text);
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        // The bytes are little-endian: 10 00 00 00 gives 16, written as dword:00000010. The top
        // byte is cast before its shift so that it does not reach the sign bit of an int. A
        // REG_DWORD of another size goes to the hex branch, which keeps its bytes.
        DWORD number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                       (static_cast<DWORD>(value.data[3]) << 24);
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x", static_cast<unsigned>(number));
        *out += Utf8ToUtf16(digits);
    } else {
        std::u16string prefix;
        // ParseData reads a bare "hex:" as REG_BINARY, so the other types must carry their number,
        // in hexadecimal, to come back the same.
        if (value.type == REG_BINARY) {
            prefix = u"hex:";
        } else {
            char text[24];
            std::snprintf(text, sizeof text, "hex(%x):", static_cast<unsigned>(value.type));
            prefix = Utf8ToUtf16(text);
        }
        // The wrapping counts from the start of this line, name included.
        std::u16string line = out->substr(lineStart);
        // The name and "=" already written are taken back and handed over as part of the prefix,
        // since AppendHex measures from where its own output begins.
        out->resize(lineStart);
        line += prefix;
        AppendHex(out, line, value.data);
    }
    *out += u"\r\n";
}

}  // namespace

std::u16string DecodeRegFileText(std::string_view bytes) {
    // The byte order mark decides the encoding. FF FE means UTF-16 with the low byte first, and a
    // single byte left over at the end is dropped. Other input is read as UTF-8, whose own mark is
    // removed because the header comparison would fail on it.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string text;
        text.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
        return text;
    }
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return Utf8ToUtf16(bytes);
}

bool ParseRegFile(std::string_view bytes, RegFile* file, std::string* error) {
    file->keys.clear();
    std::vector<Line> lines = LogicalLines(DecodeRegFileText(bytes));
    bool sawHeader = false;
    for (const Line& line : lines) {
        std::u16string_view text = line.text;
        // Blank lines and comments are passed over even before the header.
        if (text.empty() || text[0] == u';')
            continue;
        if (!sawHeader) {
            if (text != kHeader) {
                *error = LineError(line.number,
                                   "the file must begin with \"" + Utf16ToUtf8(kHeader) + "\"");
                return false;
            }
            sawHeader = true;
            continue;
        }
        if (text[0] == u'[') {
            // Just the last character is tested, so a key name may itself contain "]". A lone "["
            // fails here as well, which keeps the size at 2 or more for the subtraction below.
            if (text.back() != u']') {
                *error = LineError(line.number, "a key line must end with \"]\"");
                return false;
            }
            RegFileKey key;
            std::u16string_view name = text.substr(1, text.size() - 2);
            if (!name.empty() && name[0] == u'-') {
                key.remove = true;
                name.remove_prefix(1);
            }
            // Declared outside the branch because `name` becomes a view into it, and ParseKeyName
            // and the error message read that view later.
            std::optional<std::u16string> hexName;
            // The hex form spells the whole key name with its root, as WriteRegFile writes it, and
            // it may follow the hyphen of a removal line.
            if (name.starts_with(kHexName)) {
                hexName = ReadHexName(name.substr(kHexName.size()));
                if (!hexName) {
                    *error = LineError(line.number,
                                       "a hex key name must be pairs of hexadecimal digits");
                    return false;
                }
                name = *hexName;
            }
            std::optional<KeyName> parsed = ParseKeyName(name);
            if (!parsed) {
                *error = LineError(line.number, "unknown root key in \"" + Utf16ToUtf8(name) +
                                                    "\" (use HKEY_CURRENT_USER, "
                                                    "HKEY_LOCAL_MACHINE or HKEY_CLASSES_ROOT)");
                return false;
            }
            key.key = *parsed;
            file->keys.push_back(std::move(key));
            continue;
        }
        if (text[0] != u'"' && text[0] != u'@') {
            *error = LineError(line.number, "expected a [key] line or a value line");
            return false;
        }
        // A value needs a key to belong to, and a key marked for removal takes none.
        if (file->keys.empty() || file->keys.back().remove) {
            *error = LineError(line.number, "a value must follow a [key] line");
            return false;
        }
        RegFileValue value;
        std::string reason;
        if (!ParseValueLine(text, &value, &reason)) {
            *error = LineError(line.number, reason);
            return false;
        }
        file->keys.back().values.push_back(std::move(value));
    }
    // Reached without a header when the text holds nothing but blank lines and comments.
    if (!sawHeader) {
        *error = "the file is empty: it must begin with \"" + Utf16ToUtf8(kHeader) + "\"";
        return false;
    }
    return true;
}

std::string WriteRegFile(const RegFile& file) {
    std::u16string text(kHeader);
    text += u"\r\n\r\n";
    for (const RegFileKey& key : file.keys) {
        text += key.remove ? u"[-" : u"[";
        // One control character anywhere in the path turns the whole name to hex, root included.
        const std::u16string name = FullKeyName(key.key);
        text += NeedsHexName(name) ? HexName(name) : name;
        text += u"]\r\n";
        for (const RegFileValue& value : key.values)
            AppendValue(&text, value);
        text += u"\r\n";
    }
    // The mark that DecodeRegFileText looks for; the loop then writes each unit low byte first to
    // match it.
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

}  // namespace lumexo::reg_tool
