#include "platform/registry/registry_read.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/text.h"
#include "tests/registry/registry_test_util.h"

namespace lumexo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::u16string_view kKeyPath = u"Software\\ReadTest";

Bytes Utf16Bytes(std::u16string_view units) {
    Bytes bytes;
    for (char16_t c : units) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

class RegistryReadTest : public RegistryTest {
  protected:
    void SetUp() override {
        RegistryTest::SetUp();
        m_key.Reset(Create(kKeyPath));
    }
    void Set(std::u16string_view name, DWORD type, const Bytes& data) {
        ASSERT_EQ(
            RegSetValueEx(m_key.Get(), name, type, data.data(), static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
    }

    ScopedHKey m_key;
};

TEST_F(RegistryReadTest, StringsAreTheTextUpToTheFirstTerminatorOfAStringType) {
    Bytes odd = Utf16Bytes(u"ab");
    odd.push_back('c');
    const struct {
        const char* label;
        DWORD type;
        Bytes data;
        RegStringTypes types;
        LSTATUS status;
        std::u16string text;
    } kCases[] = {
        {"plain", REG_SZ, RegStringBytes(u"abc"), RegStringTypes::kSz, ERROR_SUCCESS, u"abc"},
        {"empty data", REG_SZ, {}, RegStringTypes::kSz, ERROR_SUCCESS, u""},
        {"no terminator", REG_SZ, Utf16Bytes(u"abc"), RegStringTypes::kSz, ERROR_SUCCESS, u"abc"},
        {"embedded terminator", REG_SZ, Utf16Bytes(std::u16string(u"a\0b\0", 4)),
         RegStringTypes::kSz, ERROR_SUCCESS, u"a"},
        {"odd last byte", REG_SZ, odd, RegStringTypes::kSz, ERROR_SUCCESS, u"ab"},
        {"beyond Latin-1", REG_SZ, RegStringBytes(u"\u0416\u4e2d"), RegStringTypes::kSz,
         ERROR_SUCCESS, u"\u0416\u4e2d"},
        {"expand, taken and left unexpanded", REG_EXPAND_SZ, RegStringBytes(u"%TEMP%\\x"),
         RegStringTypes::kSzOrExpandSz, ERROR_SUCCESS, u"%TEMP%\\x"},
        {"expand, refused", REG_EXPAND_SZ, RegStringBytes(u"%TEMP%"), RegStringTypes::kSz,
         ERROR_UNSUPPORTED_TYPE, u""},
        {"multi string", REG_MULTI_SZ, RegMultiStringBytes({u"a"}), RegStringTypes::kSzOrExpandSz,
         ERROR_UNSUPPORTED_TYPE, u""},
        {"dword", REG_DWORD, RegDwordBytes(7), RegStringTypes::kSzOrExpandSz,
         ERROR_UNSUPPORTED_TYPE, u""},
    };
    for (const auto& c : kCases) {
        Set(u"Value", c.type, c.data);
        const RegRead<std::u16string> read = ReadString(m_key.Get(), u"Value", c.types);
        EXPECT_EQ(read.status(), c.status) << c.label;
        EXPECT_EQ(read.ValueOr(u"(none)"), c.status == ERROR_SUCCESS ? c.text : u"(none)")
            << c.label;
    }
}

TEST_F(RegistryReadTest, DwordsAreFourLittleEndianBytesOfTheDwordType) {
    const struct {
        const char* label;
        DWORD type;
        Bytes data;
        LSTATUS status;
        DWORD value;
    } kCases[] = {
        {"dword", REG_DWORD, RegDwordBytes(0x12345678), ERROR_SUCCESS, 0x12345678},
        {"zero", REG_DWORD, RegDwordBytes(0), ERROR_SUCCESS, 0},
        {"top bit", REG_DWORD, RegDwordBytes(0xFFFFFFFE), ERROR_SUCCESS, 0xFFFFFFFE},
        {"three bytes", REG_DWORD, {1, 2, 3}, ERROR_UNSUPPORTED_TYPE, 0},
        {"five bytes", REG_DWORD, {1, 2, 3, 4, 5}, ERROR_UNSUPPORTED_TYPE, 0},
        {"binary of four bytes", REG_BINARY, {1, 0, 0, 0}, ERROR_UNSUPPORTED_TYPE, 0},
        {"string", REG_SZ, RegStringBytes(u"1"), ERROR_UNSUPPORTED_TYPE, 0},
    };
    for (const auto& c : kCases) {
        Set(u"Number", c.type, c.data);
        const RegRead<DWORD> read = ReadDword(m_key.Get(), u"Number");
        EXPECT_EQ(read.status(), c.status) << c.label;
        EXPECT_EQ(read.ValueOr(0xDEADBEEF), c.status == ERROR_SUCCESS ? c.value : 0xDEADBEEF)
            << c.label;
    }
}

TEST_F(RegistryReadTest, MultiStringsEndAtTheFirstEmptyItem) {
    const struct {
        const char* label;
        DWORD type;
        Bytes data;
        LSTATUS status;
        std::vector<std::u16string> items;
    } kCases[] = {
        {"two items",
         REG_MULTI_SZ,
         RegMultiStringBytes({u"a", u"bc"}),
         ERROR_SUCCESS,
         {u"a", u"bc"}},
        {"empty list", REG_MULTI_SZ, RegMultiStringBytes({}), ERROR_SUCCESS, {}},
        {"no data", REG_MULTI_SZ, {}, ERROR_SUCCESS, {}},
        {"items after the end",
         REG_MULTI_SZ,
         Utf16Bytes(std::u16string(u"a\0\0b\0\0", 6)),
         ERROR_SUCCESS,
         {u"a"}},
        {"no final terminators",
         REG_MULTI_SZ,
         Utf16Bytes(std::u16string(u"a\0b", 3)),
         ERROR_SUCCESS,
         {u"a", u"b"}},
        {"a plain string", REG_SZ, RegStringBytes(u"a"), ERROR_UNSUPPORTED_TYPE, {}},
    };
    for (const auto& c : kCases) {
        Set(u"List", c.type, c.data);
        const auto read = ReadMultiString(m_key.Get(), u"List");
        EXPECT_EQ(read.status(), c.status) << c.label;
        EXPECT_EQ(read.ValueOr({}), c.items) << c.label;
    }
}

TEST_F(RegistryReadTest, FailuresCarryTheRegistryStatus) {
    Set(u"Present", REG_SZ, RegStringBytes(u"x"));
    ScopedHKey writeOnly;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKeyPath, KEY_SET_VALUE, writeOnly.Receive()),
              ERROR_SUCCESS);
    const struct {
        const char* label;
        LSTATUS status;
        LSTATUS expected;
    } kCases[] = {
        {"missing value", ReadString(m_key.Get(), u"Absent").status(), ERROR_FILE_NOT_FOUND},
        {"missing dword", ReadDword(m_key.Get(), u"Absent").status(), ERROR_FILE_NOT_FOUND},
        {"missing key", ReadString(HKEY_CURRENT_USER, u"Software\\NoSuchKey", u"Present").status(),
         ERROR_FILE_NOT_FOUND},
        {"below the key", ReadString(HKEY_CURRENT_USER, kKeyPath, u"Present").status(),
         ERROR_SUCCESS},
        {"handle without query right", ReadString(writeOnly.Get(), u"Present").status(),
         ERROR_ACCESS_DENIED},
        {"closed handle", ReadValue(kNullHKey, u"Present").status(), ERROR_INVALID_HANDLE},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.status, c.expected) << c.label;
}

TEST_F(RegistryReadTest, ALimitRefusesALongerValueAndTheEnumerationEndsPastTheLast) {
    Set(u"Ten", REG_BINARY, Bytes(10, 0xAB));
    Set(u"Wide", REG_SZ, RegStringBytes(std::u16string(70000, u'w')));

    EXPECT_EQ(ReadValue(m_key.Get(), u"Ten", 10)->data, Bytes(10, 0xAB));
    EXPECT_EQ(ReadValue(m_key.Get(), u"Ten", 9).status(), ERROR_MORE_DATA);
    EXPECT_EQ(ReadString(m_key.Get(), u"Wide")->size(), 70000u) << "no fixed buffer";

    const auto first = ReadValueAt(m_key.Get(), 0);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->name, u"Ten");
    EXPECT_EQ(first->type, REG_BINARY);
    EXPECT_EQ(first->data.size(), 10u);
    const auto second = ReadValueAt(m_key.Get(), 1);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->name, u"Wide");
    EXPECT_EQ(second->data.size(), 70001u * 2);
    EXPECT_EQ(ReadValueAt(m_key.Get(), 2).status(), ERROR_NO_MORE_ITEMS);
}

// A value that another writer grows and shrinks between the size question and the read is read
// whole or not at all: never cut to the size asked first.
TEST_F(RegistryReadTest, AValueChangingWhileReadIsNeverCut) {
    const std::u16string shortText(4, u's');
    const std::u16string longText(5000, u'l');
    Set(u"Moving", REG_SZ, RegStringBytes(shortText));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        ScopedHKey key;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kKeyPath, KEY_SET_VALUE, key.Receive()) !=
            ERROR_SUCCESS)
            return;
        for (int round = 0; round < 20000 && !stop; ++round) {
            const Bytes bytes = RegStringBytes(round % 2 ? longText : shortText);
            if (RegSetValueEx(key.Get(), u"Moving", REG_SZ, bytes.data(),
                              static_cast<DWORD>(bytes.size())) != ERROR_SUCCESS)
                return;
        }
    });
    int whole = 0;
    for (int read = 0; read < 300; ++read) {
        const auto text = ReadString(m_key.Get(), u"Moving");
        if (text.status() == ERROR_MORE_DATA)
            continue;  // kept changing for every attempt: busy, nothing wrong handed out
        ASSERT_TRUE(text.ok()) << text.status();
        ASSERT_TRUE(*text == shortText || *text == longText) << "length " << text->size();
        ++whole;
    }
    stop = true;
    writer.join();
    EXPECT_GT(whole, 0);
}

}  // namespace
}  // namespace lumexo::test
