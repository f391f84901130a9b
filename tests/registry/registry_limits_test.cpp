// The registry's size limits: a tree at most 512 levels deep below its root, key names of at
// most 255 and value names of at most 16383 code units. Past a limit a write fails with
// ERROR_INVALID_PARAMETER and changes nothing.

#include <gtest/gtest.h>

#include <string>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/registry/registry_test_util.h"

namespace lumexo::test {
namespace {

constexpr int kMaxDepth = 512;

// `levels` names "k" joined with "\".
std::u16string Chain(int levels) {
    std::u16string path;
    for (int i = 0; i < levels; ++i)
        path += i == 0 ? u"k" : u"\\k";
    return path;
}

class RegistryLimitsTest : public RegistryTest {};

TEST_F(RegistryLimitsTest, KeysAreAtMost512LevelsBelowTheirRoot) {
    // "Software" is level 1; the chain below it brings the deepest key to the limit.
    const std::u16string deepest = u"Software\\" + Chain(kMaxDepth - 1);
    ScopedHKey key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, deepest, 0, KEY_ALL_ACCESS, key.Receive()),
              ERROR_SUCCESS);

    struct {
        const char* label;
        HKEY from;
        std::u16string path;
    } kCases[] = {
        {"one level past the limit from the root", HKEY_CURRENT_USER, deepest + u"\\over"},
        {"one level past the limit from the deepest key", key.Get(), u"over"},
        {"far past the limit in one call", HKEY_CURRENT_USER, u"Software\\" + Chain(2000)},
    };
    for (const auto& c : kCases) {
        ScopedHKey over;
        EXPECT_EQ(RegCreateKeyEx(c.from, c.path, 0, KEY_ALL_ACCESS, over.Receive()),
                  ERROR_INVALID_PARAMETER)
            << c.label;
        std::u16string name;
        EXPECT_EQ(RegEnumKeyEx(key.Get(), 0, &name), ERROR_NO_MORE_ITEMS) << c.label;
    }
    ScopedHKey opened;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\" + Chain(kMaxDepth), KEY_READ,
                           opened.Receive()),
              ERROR_FILE_NOT_FOUND)
        << "nothing of the refused chains was created";
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, u"Software\\k"), ERROR_SUCCESS);
}

TEST_F(RegistryLimitsTest, NamesAreLimitedAsTheSystemLimitsThem) {
    ScopedHKey key(Create(u"Software\\Names"));
    struct {
        const char* label;
        std::size_t keyName;
        std::size_t valueName;
        LSTATUS status;
    } kCases[] = {
        {"longest key name", 255, 1, ERROR_SUCCESS},
        {"key name too long", 256, 1, ERROR_INVALID_PARAMETER},
        {"longest value name", 1, 16383, ERROR_SUCCESS},
        {"value name too long", 1, 16384, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : kCases) {
        ScopedHKey sub;
        LSTATUS status = RegCreateKeyEx(key.Get(), std::u16string(c.keyName, u'n'), 0,
                                        KEY_ALL_ACCESS, sub.Receive());
        if (status == ERROR_SUCCESS)
            status = SetString(sub.Get(), std::u16string(c.valueName, u'v'), u"x");
        EXPECT_EQ(status, c.status) << c.label;
    }
}

}  // namespace
}  // namespace lumexo::test
