#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "platform/registry/tool/reg_file.h"
#include "platform/registry/tool/value_text.h"

namespace lumexo::reg_tool {
namespace {

std::string Utf16File(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// The parsed file as one comparable line per key and value.
std::string Describe(const RegFile& file) {
    std::string text;
    for (const RegFileKey& key : file.keys) {
        text += (key.remove ? "-" : "") + Utf16ToUtf8(FullKeyName(key.key)) + "\n";
        for (const RegFileValue& value : key.values) {
            text += "  " + Utf16ToUtf8(value.name) + "=";
            if (value.remove)
                text += "-";
            else
                text += std::to_string(value.type) + ":" + HexPairs(value.data);
            text += "\n";
        }
    }
    return text;
}

constexpr const char* kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

TEST(RegFileTest, ParsesEveryLineKind) {
    const struct {
        const char* label;
        std::string body;
        std::string expected;
    } kCases[] = {
        {"string, default and escapes",
         "[HKEY_CURRENT_USER\\Software\\A]\r\n@=\"d\"\r\n\"q\\\"\\\\\"=\"C:\\\\x \\\"y\\\"\"\r\n",
         "HKEY_CURRENT_USER\\Software\\A\n  =1:64000000\n  q\"\\=1:43003A005C0078002000220079002200"
         "0000\n"},
        {"dword", "[HKLM\\S]\n\"n\"=dword:0000001f\n\"m\"=dword:FFFFFFFF\n",
         "HKEY_LOCAL_MACHINE\\S\n  n=4:1F000000\n  m=4:FFFFFFFF\n"},
        {"hex forms",
         "[HKCR\\S]\n\"b\"=hex:01,ab\n\"e\"=hex(2):41,00,00,00\n\"z\"=hex(0):\n"
         "\"q\"=hex(b):01,02,03,04,05,06,07,08\n",
         "HKEY_CLASSES_ROOT\\S\n  b=3:01AB\n  e=2:41000000\n  z=0:\n  q=11:0102030405060708\n"},
        {"continued hex", "[HKCU\\S]\n\"b\"=hex:01,02,\\\n  03,\\\n  04\n",
         "HKEY_CURRENT_USER\\S\n  b=3:01020304\n"},
        {"deletions", "[-HKCU\\Gone]\n[HKCU\\S]\n\"v\"=-\n",
         "-HKEY_CURRENT_USER\\Gone\nHKEY_CURRENT_USER\\S\n  v=-\n"},
        {"comments, blanks and spaces around =",
         "; comment\n\n[HKCU\\S]\n  \"v\" = \"x\"  \n; another\n",
         "HKEY_CURRENT_USER\\S\n  v=1:78000000\n"},
        {"a root alone", "[HKEY_CURRENT_USER]\n", "HKEY_CURRENT_USER\n"},
    };
    for (const auto& c : kCases) {
        for (bool utf16 : {false, true}) {
            std::string text = std::string(kHeader) + c.body;
            std::string bytes = utf16 ? Utf16File(Utf8ToUtf16(text)) : text;
            RegFile file;
            std::string error;
            ASSERT_TRUE(ParseRegFile(bytes, &file, &error))
                << c.label << (utf16 ? " (UTF-16)" : " (UTF-8)") << ": " << error;
            EXPECT_EQ(Describe(file), c.expected) << c.label << (utf16 ? " (UTF-16)" : "");
        }
    }
}

TEST(RegFileTest, RejectsBrokenFilesNamingTheLine) {
    const struct {
        const char* label;
        std::string text;
        std::string error;
    } kCases[] = {
        {"empty", "", "the file is empty"},
        {"wrong header", "REGEDIT4\n[HKCU\\S]\n", "line 1: the file must begin with"},
        {"value before any key", "Windows Registry Editor Version 5.00\n\"v\"=\"x\"\n",
         "line 2: a value must follow a [key] line"},
        {"value after a deleted key", "Windows Registry Editor Version 5.00\n[-HKCU\\S]\n@=\"x\"\n",
         "line 3: a value must follow"},
        {"unknown root", "Windows Registry Editor Version 5.00\n[HKEY_USERS\\S]\n",
         "line 2: unknown root key"},
        {"unclosed key", "Windows Registry Editor Version 5.00\n[HKCU\\S\n", "line 2: a key line"},
        {"unclosed name", "Windows Registry Editor Version 5.00\n[HKCU\\S]\n\"v=1\n",
         "line 3: the value name is not closed"},
        {"no equals sign", "Windows Registry Editor Version 5.00\n[HKCU\\S]\n\"v\" \"x\"\n",
         "line 3: \"=\" must follow"},
        {"unclosed string", "Windows Registry Editor Version 5.00\n[HKCU\\S]\n\"v\"=\"x\n",
         "line 3: the string value is not closed"},
        {"dword too long",
         "Windows Registry Editor Version 5.00\n[HKCU\\S]\n\"v\"=dword:123456789\n",
         "line 3: dword data"},
        {"bad hex pair", "Windows Registry Editor Version 5.00\n[HKCU\\S]\n\"v\"=hex:1,02\n",
         "line 3: hex data must be pairs"},
        {"bad hex type", "Windows Registry Editor Version 5.00\n[HKCU\\S]\n\"v\"=hex(x):00\n",
         "line 3: hex(type)"},
        {"unknown data", "Windows Registry Editor Version 5.00\n[HKCU\\S]\n\"v\"=qword:1\n",
         "line 3: unknown data"},
        {"stray text", "Windows Registry Editor Version 5.00\nhello\n", "line 2: expected"},
        {"line of a continued value",
         "Windows Registry Editor Version 5.00\n[HKCU\\S]\n"
         "\"v\"=hex:01,\\\n  zz\n[HKCU\\T]\n\"w\"=x\n",
         "line 3: hex data"},
    };
    for (const auto& c : kCases) {
        RegFile file;
        std::string error;
        EXPECT_FALSE(ParseRegFile(c.text, &file, &error)) << c.label;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.label << ": " << error;
    }
}

TEST(RegFileTest, WritesTheWindowsFormAndReadsItBack) {
    RegFile file;
    RegFileKey key;
    key.key = {HKEY_CURRENT_USER, u"Software\\W"};
    key.values = {
        {u"", false, REG_SZ, RegStringBytes(u"d")},
        {u"q\"\\", false, REG_SZ, RegStringBytes(u"a\\b")},
        {u"n", false, REG_DWORD, RegDwordBytes(31)},
        {u"b", false, REG_BINARY, {0x01, 0xAB}},
        {u"l", false, REG_MULTI_SZ, RegMultiStringBytes({u"x"})},
        {u"crlf", false, REG_SZ, RegStringBytes(u"a\nb")},
        {u"odd", false, REG_DWORD, {1, 2, 3}},
    };
    file.keys.push_back(key);
    file.keys.push_back({{HKEY_LOCAL_MACHINE, u""}, false, {}});
    const std::string bytes = WriteRegFile(file);
    EXPECT_EQ(Utf16ToUtf8(DecodeRegFileText(bytes)),
              "Windows Registry Editor Version 5.00\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\W]\r\n"
              "@=\"d\"\r\n"
              "\"q\\\"\\\\\"=\"a\\\\b\"\r\n"
              "\"n\"=dword:0000001f\r\n"
              "\"b\"=hex:01,ab\r\n"
              "\"l\"=hex(7):78,00,00,00,00,00\r\n"
              "\"crlf\"=hex(1):61,00,0a,00,62,00,00,00\r\n"
              "\"odd\"=hex(4):01,02,03\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE]\r\n"
              "\r\n");
    RegFile back;
    std::string error;
    ASSERT_TRUE(ParseRegFile(bytes, &back, &error)) << error;
    EXPECT_EQ(Describe(back), Describe(file));
}

TEST(RegFileTest, LongHexDataWrapWithinEightyColumns) {
    RegFile file;
    RegFileKey key;
    key.key = {HKEY_CURRENT_USER, u"S"};
    std::vector<std::uint8_t> data(500);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    key.values.push_back({u"a rather long value name", false, REG_BINARY, data});
    key.values.push_back({std::u16string(100, u'n'), false, REG_NONE, {1, 2}});
    file.keys.push_back(key);
    const std::string bytes = WriteRegFile(file);
    std::istringstream lines(Utf16ToUtf8(DecodeRegFileText(bytes)));
    std::string line;
    int continued = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with("\"nnnn"))
            continue;  // a name longer than the width cannot be wrapped
        EXPECT_LE(line.size(), 80u) << line;
        if (line.starts_with("  "))
            ++continued;
    }
    EXPECT_GT(continued, 5);
    RegFile back;
    std::string error;
    ASSERT_TRUE(ParseRegFile(bytes, &back, &error)) << error;
    EXPECT_EQ(Describe(back), Describe(file));
}

TEST(ValueTextTest, FormatsAndParsesEachType) {
    const struct {
        const char* label;
        DWORD type;
        std::u16string text;
        std::vector<std::uint8_t> data;
    } kCases[] = {
        {"string", REG_SZ, u"abc", RegStringBytes(u"abc")},
        {"expandable", REG_EXPAND_SZ, u"%A%", RegStringBytes(u"%A%")},
        {"list", REG_MULTI_SZ, u"a\\0b", RegMultiStringBytes({u"a", u"b"})},
        {"empty list", REG_MULTI_SZ, u"", RegMultiStringBytes({})},
        {"dword", REG_DWORD, u"0x1f", RegDwordBytes(31)},
        {"zero dword", REG_DWORD, u"0x0", RegDwordBytes(0)},
        {"binary", REG_BINARY, u"00AB10", {0x00, 0xAB, 0x10}},
        {"none", REG_NONE, u"", {}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Utf16ToUtf8(FormatValueData(c.type, c.data)), Utf16ToUtf8(c.text)) << c.label;
        std::vector<std::uint8_t> parsed;
        std::string error;
        ASSERT_TRUE(ParseValueData(c.type, c.text, &parsed, &error)) << c.label << ": " << error;
        EXPECT_EQ(parsed, c.data) << c.label;
    }
    // Data that do not follow their type's form are still shown.
    EXPECT_EQ(FormatValueData(REG_SZ, {'a', 0, 0, 0, 'b', 0}), u"a") << "up to the terminator";
    EXPECT_EQ(FormatValueData(REG_DWORD, {1, 2}), u"0102") << "a DWORD of two bytes";
    EXPECT_EQ(FormatValueData(REG_MULTI_SZ, {'a', 0}), u"a") << "a list without terminators";
}

}  // namespace
}  // namespace lumexo::reg_tool
