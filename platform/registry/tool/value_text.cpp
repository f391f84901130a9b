#include "platform/registry/tool/value_text.h"

#include <cstdio>

#include "platform/base/text.h"
#include "platform/registry/registry.h"

namespace lumexo::reg_tool {

namespace {

std::u16string UpToTerminator(std::u16string units) {
    std::size_t end = units.find(u'\0');
    if (end != std::u16string::npos)
        units.resize(end);
    return units;
}

bool ParseDword(std::u16string_view text, DWORD* value) {
    if (text.empty())
        return false;
    int base = 10;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t result = 0;
    for (char16_t c : text) {
        int digit = HexDigitValue(c);
        if (digit < 0 || digit >= base)
            return false;
        result = result * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (result > 0xFFFFFFFFu)
            return false;
    }
    *value = static_cast<DWORD>(result);
    return true;
}

}  // namespace

std::u16string CodeUnitsOf(const Bytes& data) {
    std::u16string units;
    units.reserve(data.size() / 2);
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    return units;
}

std::string HexPairs(const Bytes& data) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(data.size() * 2);
    for (std::uint8_t byte : data) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

std::u16string FormatValueData(DWORD type, const Bytes& data) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            return UpToTerminator(CodeUnitsOf(data));
        case REG_MULTI_SZ: {
            std::u16string units = CodeUnitsOf(data);
            std::u16string shown;
            std::size_t start = 0;
            while (start < units.size()) {
                std::size_t end = units.find(u'\0', start);
                if (end == std::u16string::npos)
                    end = units.size();
                if (end == start)
                    break;  // the empty item ends the list
                if (!shown.empty())
                    shown += u"\\0";
                shown.append(units, start, end - start);
                start = end + 1;
            }
            return shown;
        }
        case REG_DWORD:
            if (data.size() == 4) {
                DWORD value = data[0] | (data[1] << 8) | (data[2] << 16) |
                              (static_cast<DWORD>(data[3]) << 24);
                char text[16];
                std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
                return Utf8ToUtf16(text);
            }
            return Utf8ToUtf16(HexPairs(data));
        default:
            return Utf8ToUtf16(HexPairs(data));
    }
}

bool ParseValueData(DWORD type, std::u16string_view text, Bytes* data, std::string* error) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            *data = RegStringBytes(text);
            return true;
        case REG_MULTI_SZ: {
            std::vector<std::u16string> items;
            while (!text.empty()) {
                std::size_t separator = text.find(u"\\0");
                std::u16string_view item = text.substr(0, separator);
                if (item.empty()) {
                    *error = "A REG_MULTI_SZ item may not be empty (\"\\0\\0\").";
                    return false;
                }
                items.emplace_back(item);
                if (separator == std::u16string_view::npos)
                    break;
                text.remove_prefix(separator + 2);
            }
            *data = RegMultiStringBytes(items);
            return true;
        }
        case REG_DWORD: {
            DWORD value = 0;
            if (!text.empty() && !ParseDword(text, &value)) {
                *error = "Invalid REG_DWORD data \"" + Utf16ToUtf8(text) +
                         "\": give a number from 0 to 4294967295, decimal or 0x hexadecimal.";
                return false;
            }
            *data = RegDwordBytes(value);
            return true;
        }
        default: {
            if (text.size() % 2 != 0) {
                *error = "Invalid hexadecimal data: it needs an even number of digits.";
                return false;
            }
            data->clear();
            for (std::size_t i = 0; i < text.size(); i += 2) {
                int high = HexDigitValue(text[i]);
                int low = HexDigitValue(text[i + 1]);
                if (high < 0 || low < 0) {
                    *error = "Invalid hexadecimal data \"" + Utf16ToUtf8(text) + "\".";
                    return false;
                }
                data->push_back(static_cast<std::uint8_t>(high * 16 + low));
            }
            return true;
        }
    }
}

}  // namespace lumexo::reg_tool
