#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/registry/registry_test_util.h"

namespace lumexo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheCaseTheyWereCreatedWith) {
    ScopedHKey created(Create(u"Software\\MixedCase\\Ünïcode"));
    ASSERT_EQ(SetString(created.Get(), u"ValueName", u"first"), ERROR_SUCCESS);
    // Setting through another spelling replaces the data but keeps the first spelling.
    ASSERT_EQ(SetString(created.Get(), u"VALUENAME", u"second"), ERROR_SUCCESS);

    ScopedHKey opened;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"SOFTWARE\\mixedcase\\üNÏCODE", KEY_READ,
                           opened.Receive()),
              ERROR_SUCCESS);
    EXPECT_EQ(U8(RegKeyPath(opened.Get())), "HKEY_CURRENT_USER\\Software\\MixedCase\\Ünïcode");
    EXPECT_EQ(QueryString(opened.Get(), u"valuename"), u"second");

    std::u16string name;
    ASSERT_EQ(RegEnumValue(opened.Get(), 0, &name, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(U8(name), "ValueName");
    EXPECT_EQ(RegEnumValue(opened.Get(), 1, &name, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    DWORD disposition = 0;
    ScopedHKey again;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"software\\MIXEDCASE", 0, KEY_READ,
                             again.Receive(), &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(U8(RegKeyPath(again.Get())), "HKEY_CURRENT_USER\\Software\\MixedCase");
}

TEST_F(RegistryTest, NamesWithUnpairedSurrogatesStayApartAndComeBackExactly) {
    const std::u16string kLead{u'a', char16_t(0xD800)};
    const std::u16string kTrail{u'a', char16_t(0xDC00)};
    const std::u16string kKey = u"Software\\Surrogate" + kTrail;
    ScopedHKey key(Create(kKey));
    ASSERT_EQ(SetString(key.Get(), kLead, u"lead"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key.Get(), kTrail, u"trail"), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key.Get(), kLead), u"lead");
    EXPECT_EQ(QueryString(key.Get(), kTrail), u"trail") << "two names, not one";
    std::u16string first;
    std::u16string second;
    ASSERT_EQ(RegEnumValue(key.Get(), 0, &first, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegEnumValue(key.Get(), 1, &second, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::set<std::u16string>({first, second}), std::set<std::u16string>({kLead, kTrail}));
    std::u16string subKey;
    ScopedHKey parent(Create(u"Software"));
    bool found = false;
    for (DWORD i = 0; RegEnumKeyEx(parent.Get(), i, &subKey) == ERROR_SUCCESS; ++i)
        found |= subKey == u"Surrogate" + kTrail;
    EXPECT_TRUE(found) << "the key's name comes back as created";
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndExactBytes) {
    const struct {
        const char* label;
        std::u16string_view name;
        DWORD type;
        Bytes data;
    } kCases[] = {
        {"string", u"Text", REG_SZ, RegStringBytes(u"Grüße")},
        {"empty string", u"Empty", REG_SZ, RegStringBytes(u"")},
        {"default value", u"", REG_SZ, RegStringBytes(u"default")},
        {"expandable string", u"Path", REG_EXPAND_SZ, RegStringBytes(u"%TEMP%\\x")},
        {"list", u"List", REG_MULTI_SZ, RegMultiStringBytes({u"a", u"bc"})},
        {"empty list", u"NoItems", REG_MULTI_SZ, RegMultiStringBytes({})},
        {"dword", u"Number", REG_DWORD, RegDwordBytes(0x1F2E3D4C)},
        {"binary with zeros", u"Blob", REG_BINARY, Bytes{0, 1, 0, 0xFF, 0}},
        {"none, no bytes", u"Nothing", REG_NONE, Bytes{}},
        {"string without terminator is kept as given", u"Raw", REG_SZ, Bytes{'a', 0}},
        {"type outside the known ones", u"Odd", 11, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
    };
    ScopedHKey key(Create(u"Software\\Types"));
    for (const auto& c : kCases) {
        ASSERT_EQ(RegSetValueEx(key.Get(), c.name, c.type, c.data.data(),
                                static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS)
            << c.label;
    }
    RegistryReset();  // read back through a fresh connection, from the file
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Types", KEY_READ, key.Receive()),
              ERROR_SUCCESS);
    for (const auto& c : kCases) {
        DWORD type = 0xFFFF;
        DWORD size = 0;
        ASSERT_EQ(RegQueryValueEx(key.Get(), c.name, &type, nullptr, &size), ERROR_SUCCESS)
            << c.label;
        EXPECT_EQ(type, c.type) << c.label;
        EXPECT_EQ(size, c.data.size()) << c.label;
        EXPECT_EQ(QueryBytes(key.Get(), c.name, &type), c.data) << c.label;
    }
    EXPECT_EQ(RegStringBytes(u"ab"), (Bytes{'a', 0, 'b', 0, 0, 0}));
    EXPECT_EQ(RegMultiStringBytes({u"a", u"b"}), (Bytes{'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}));
    EXPECT_EQ(RegMultiStringBytes({}), (Bytes{0, 0}));
    EXPECT_EQ(RegDwordBytes(0x01020304), (Bytes{4, 3, 2, 1}));
}

TEST_F(RegistryTest, QueryReportsSizesAndMoreDataForShortBuffers) {
    ScopedHKey key(Create(u"Software\\Sizes"));
    const Bytes value = RegStringBytes(u"twelve chars");  // 26 bytes
    ASSERT_EQ(RegSetValueEx(key.Get(), u"V", REG_SZ, value.data(), 26), ERROR_SUCCESS);

    const struct {
        const char* label;
        DWORD bufferSize;
        LSTATUS expected;
        DWORD expectedSize;
        bool copied;
    } kCases[] = {
        {"exact buffer", 26, ERROR_SUCCESS, 26, true},
        {"larger buffer", 40, ERROR_SUCCESS, 26, true},
        {"one byte short", 25, ERROR_MORE_DATA, 26, false},
        {"zero-length buffer", 0, ERROR_MORE_DATA, 26, false},
    };
    for (const auto& c : kCases) {
        Bytes buffer(40, 0xAA);
        DWORD size = c.bufferSize;
        DWORD type = 0;
        EXPECT_EQ(RegQueryValueEx(key.Get(), u"V", &type, buffer.data(), &size), c.expected)
            << c.label;
        EXPECT_EQ(size, c.expectedSize) << c.label;
        EXPECT_EQ(type, REG_SZ) << c.label;
        if (c.copied)
            EXPECT_EQ(0, std::memcmp(buffer.data(), value.data(), 26)) << c.label;
        else
            EXPECT_EQ(buffer, Bytes(40, 0xAA)) << c.label << ": nothing may be copied";
    }

    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key.Get(), u"V", nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 26u);
    std::uint8_t byte = 0;
    EXPECT_EQ(RegQueryValueEx(key.Get(), u"V", nullptr, &byte, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueEx(key.Get(), u"Missing", nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(key.Get(), u"", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND)
        << "a default value that was never set does not exist";

    Bytes buffer(4);
    size = 4;
    std::u16string name;
    EXPECT_EQ(RegEnumValue(key.Get(), 0, &name, nullptr, buffer.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 26u);
    EXPECT_EQ(U8(name), "V");
}

TEST_F(RegistryTest, EnumerationIsByIndexInNameOrderWithoutCase) {
    ScopedHKey key(Create(u"Software\\Enum"));
    for (std::u16string_view name : {u"delta", u"Bravo", u"alpha", u"Charlie"}) {
        ScopedHKey sub(Create(std::u16string(u"Software\\Enum\\") + std::u16string(name)));
        ASSERT_EQ(SetDword(key.Get(), name, 1), ERROR_SUCCESS);
    }
    const char* expected[] = {"alpha", "Bravo", "Charlie", "delta"};
    for (DWORD i = 0; i < 4; ++i) {
        std::u16string name;
        ASSERT_EQ(RegEnumKeyEx(key.Get(), i, &name), ERROR_SUCCESS) << i;
        EXPECT_EQ(U8(name), expected[i]) << "subkey " << i;
        DWORD type = 0;
        ASSERT_EQ(RegEnumValue(key.Get(), i, &name, &type, nullptr, nullptr), ERROR_SUCCESS);
        EXPECT_EQ(U8(name), expected[i]) << "value " << i;
        EXPECT_EQ(type, REG_DWORD);
    }
    std::u16string name;
    EXPECT_EQ(RegEnumKeyEx(key.Get(), 4, &name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumValue(key.Get(), 4, &name, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    ScopedHKey empty(Create(u"Software\\Enum\\alpha"));
    EXPECT_EQ(RegEnumKeyEx(empty.Get(), 0, &name), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, PathsAreCheckedAndMissingKeysAreNotFound) {
    const std::u16string tooLong(256, u'x');
    const std::u16string longest(255, u'x');
    const struct {
        const char* label;
        std::u16string path;
        LSTATUS create;
        LSTATUS open;  // after the create
    } kCases[] = {
        {"plain", u"Software\\A", ERROR_SUCCESS, ERROR_SUCCESS},
        {"trailing separator", u"Software\\B\\", ERROR_SUCCESS, ERROR_SUCCESS},
        {"leading separator", u"\\Software\\C", ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
        {"empty name inside", u"Software\\\\D", ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
        {"only a separator", u"\\", ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
        {"name of 255", u"Software\\" + longest, ERROR_SUCCESS, ERROR_SUCCESS},
        {"name of 256", u"Software\\" + tooLong, ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : kCases) {
        ScopedHKey created;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, c.path, 0, KEY_ALL_ACCESS, created.Receive()),
                  c.create)
            << c.label;
        EXPECT_EQ(created.Get() != kNullHKey, c.create == ERROR_SUCCESS) << c.label;
        ScopedHKey opened;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, c.path, KEY_READ, opened.Receive()), c.open)
            << c.label;
    }
    ScopedHKey missing;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Missing", KEY_READ, missing.Receive()),
              ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(missing);
    // The same path under another root is another key.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\A", KEY_READ, missing.Receive()),
              ERROR_FILE_NOT_FOUND);

    DWORD disposition = 0;
    ScopedHKey fresh;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, u"CLSID\\{X}\\InprocServer32", 0, KEY_WRITE,
                             fresh.Receive(), &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(U8(RegKeyPath(fresh.Get())), "HKEY_CLASSES_ROOT\\CLSID\\{X}\\InprocServer32");
    ScopedHKey self;
    ASSERT_EQ(RegOpenKeyEx(fresh.Get(), u"", KEY_READ, self.Receive()), ERROR_SUCCESS);
    EXPECT_NE(self.Get(), fresh.Get()) << "an empty subkey opens a new handle";
    EXPECT_EQ(RegKeyPath(self.Get()), RegKeyPath(fresh.Get()));
}

TEST_F(RegistryTest, DeletingValuesKeysAndSubtrees) {
    ScopedHKey top(Create(u"Software\\Tree"));
    ScopedHKey leaf(Create(u"Software\\Tree\\Mid\\Leaf"));
    ASSERT_EQ(SetString(top.Get(), u"TopValue", u"x"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(leaf.Get(), u"LeafValue", u"y"), ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteValue(top.Get(), u"missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(top.Get(), u"TOPVALUE"), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(top.Get(), u"TopValue"), u"");

    EXPECT_EQ(RegDeleteKey(top.Get(), u"Mid"), ERROR_ACCESS_DENIED) << "it has a subkey";
    EXPECT_EQ(RegDeleteKey(top.Get(), u"Mid\\Nope"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(top.Get(), u"mid\\leaf"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(top.Get(), u"Mid"), ERROR_SUCCESS);

    ScopedHKey deep(Create(u"Software\\Tree\\A\\B\\C"));
    ASSERT_EQ(SetString(deep.Get(), u"", u"deep"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(top.Get(), u"Kept?", u"no"), ERROR_SUCCESS);
    // An empty subkey clears the key but keeps it.
    EXPECT_EQ(RegDeleteTree(top.Get(), u""), ERROR_SUCCESS);
    std::u16string name;
    EXPECT_EQ(RegEnumKeyEx(top.Get(), 0, &name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumValue(top.Get(), 0, &name, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(SetString(top.Get(), u"StillThere", u"yes"), ERROR_SUCCESS);

    ScopedHKey again(Create(u"Software\\Tree\\A\\B"));
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Tree"), ERROR_SUCCESS);
    ScopedHKey gone;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Tree", KEY_READ, gone.Receive()),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Tree"), ERROR_FILE_NOT_FOUND);
    ScopedHKey software;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software", KEY_READ, software.Receive()),
              ERROR_SUCCESS);

    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT})
        EXPECT_EQ(RegDeleteKey(root, u""), ERROR_ACCESS_DENIED) << "roots stay";
}

TEST_F(RegistryTest, HandlesOfDeletedKeysAndBadHandles) {
    ScopedHKey key(Create(u"Software\\Doomed"));
    ASSERT_EQ(SetString(key.Get(), u"V", u"x"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Doomed"), ERROR_SUCCESS);
    // A key of the same name created later is another key.
    ScopedHKey successor(Create(u"Software\\Doomed"));

    DWORD size = 0;
    std::u16string name;
    Event event;
    HKEY sub = kNullHKey;
    EXPECT_EQ(RegQueryValueEx(key.Get(), u"V", nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(SetString(key.Get(), u"V", u"y"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteValue(key.Get(), u"V"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumKeyEx(key.Get(), 0, &name), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumValue(key.Get(), 0, &name, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCreateKeyEx(key.Get(), u"Sub", 0, KEY_ALL_ACCESS, &sub), ERROR_KEY_DELETED);
    EXPECT_EQ(RegOpenKeyEx(key.Get(), u"", KEY_READ, &sub), ERROR_KEY_DELETED);
    EXPECT_EQ(RegNotifyChangeKeyValue(key.Get(), false, REG_NOTIFY_CHANGE_LAST_SET, &event, true),
              ERROR_KEY_DELETED);
    EXPECT_EQ(QueryString(successor.Get(), u"V"), u"");
    EXPECT_EQ(RegCloseKey(key.Release()), ERROR_SUCCESS) << "closing a deleted key works";

    const HKEY kBad{0x4242};
    EXPECT_EQ(RegQueryValueEx(kBad, u"V", nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueEx(kNullHKey, u"V", REG_NONE, nullptr, 0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(kBad, u"x", KEY_READ, &sub), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(kBad), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(RegKeyPath(kBad), u"");

    HKEY closed = Create(u"Software\\Closed");
    ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE) << "a handle closes once";
    EXPECT_EQ(SetString(closed, u"V", u"x"), ERROR_INVALID_HANDLE);
    HKEY next = Create(u"Software\\Closed");
    EXPECT_NE(next, closed) << "handle values are not reused";
    RegCloseKey(next);
}

TEST_F(RegistryTest, EachOperationNeedsItsAccessRight) {
    ScopedHKey setup(Create(u"Software\\Rights\\Sub"));
    ASSERT_EQ(SetString(setup.Get(), u"V", u"x"), ERROR_SUCCESS);
    std::vector<std::uint8_t> data = RegStringBytes(u"y");
    Event event;

    enum class Op { kQuery, kSet, kDeleteValue, kEnumKeys, kEnumValues, kCreateNewSubkey, kNotify };
    const struct {
        const char* label;
        REGSAM access;
        Op op;
        LSTATUS expected;
    } kCases[] = {
        {"query with KEY_QUERY_VALUE", KEY_QUERY_VALUE, Op::kQuery, ERROR_SUCCESS},
        {"query with KEY_WRITE", KEY_WRITE, Op::kQuery, ERROR_ACCESS_DENIED},
        {"set with KEY_SET_VALUE", KEY_SET_VALUE, Op::kSet, ERROR_SUCCESS},
        {"set with KEY_READ", KEY_READ, Op::kSet, ERROR_ACCESS_DENIED},
        {"delete value with KEY_READ", KEY_READ, Op::kDeleteValue, ERROR_ACCESS_DENIED},
        {"enum keys with KEY_ENUMERATE_SUB_KEYS", KEY_ENUMERATE_SUB_KEYS, Op::kEnumKeys,
         ERROR_SUCCESS},
        {"enum keys with KEY_QUERY_VALUE", KEY_QUERY_VALUE, Op::kEnumKeys, ERROR_ACCESS_DENIED},
        {"enum values with KEY_ENUMERATE_SUB_KEYS", KEY_ENUMERATE_SUB_KEYS, Op::kEnumValues,
         ERROR_ACCESS_DENIED},
        {"create subkey with KEY_CREATE_SUB_KEY", KEY_CREATE_SUB_KEY, Op::kCreateNewSubkey,
         ERROR_SUCCESS},
        {"create subkey with KEY_READ", KEY_READ, Op::kCreateNewSubkey, ERROR_ACCESS_DENIED},
        {"notify with KEY_NOTIFY", KEY_NOTIFY, Op::kNotify, ERROR_SUCCESS},
        {"notify with KEY_WRITE", KEY_WRITE, Op::kNotify, ERROR_ACCESS_DENIED},
    };
    int fresh = 0;
    for (const auto& c : kCases) {
        ScopedHKey key;
        ASSERT_EQ(
            RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Rights\\Sub", c.access, key.Receive()),
            ERROR_SUCCESS)
            << c.label;
        DWORD size = 0;
        std::u16string name;
        ScopedHKey sub;
        LSTATUS result = ERROR_SUCCESS;
        switch (c.op) {
            case Op::kQuery:
                result = RegQueryValueEx(key.Get(), u"V", nullptr, nullptr, &size);
                break;
            case Op::kSet:
                result = RegSetValueEx(key.Get(), u"V", REG_SZ, data.data(), 4);
                break;
            case Op::kDeleteValue:
                result = RegDeleteValue(key.Get(), u"V");
                break;
            case Op::kEnumKeys:
                result = RegEnumKeyEx(key.Get(), 0, &name);
                if (result == ERROR_NO_MORE_ITEMS)
                    result = ERROR_SUCCESS;
                break;
            case Op::kEnumValues:
                result = RegEnumValue(key.Get(), 0, &name, nullptr, nullptr, nullptr);
                break;
            case Op::kCreateNewSubkey:
                result = RegCreateKeyEx(key.Get(), U16("New" + std::to_string(++fresh)), 0,
                                        KEY_READ, sub.Receive());
                break;
            case Op::kNotify:
                result =
                    RegNotifyChangeKeyValue(key.Get(), false, REG_NOTIFY_CHANGE_NAME, &event, true);
                break;
        }
        EXPECT_EQ(result, c.expected) << c.label;
    }
    // Opening an existing subkey needs no right on the parent handle.
    ScopedHKey readOnly;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Rights", KEY_READ, readOnly.Receive()),
              ERROR_SUCCESS);
    ScopedHKey child;
    EXPECT_EQ(RegCreateKeyEx(readOnly.Get(), u"Sub", 0, KEY_ALL_ACCESS, child.Receive()),
              ERROR_SUCCESS);
    EXPECT_EQ(SetString(child.Get(), u"W", u"z"), ERROR_SUCCESS);
}

}  // namespace
}  // namespace lumexo::test
