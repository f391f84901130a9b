/*
 * Checks that a process marked as low integrity can change the registry only at or below one
 * writable key, while reading stays open to it elsewhere. The level comes from an environment
 * variable that the fixture switches during a test, so keys can be prepared at medium and then
 * tried at low. Since the variable belongs to the whole process, it must be cleared again at the
 * end of each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/registry/registry_test_util.h"

namespace lumexo::test {
namespace {

class IntegrityTest : public RegistryTest {
  protected:
    // The last argument replaces a value that is already set. Medium has no value of its own here:
    // it is the state with the variable unset.
    void SetLow() { ::setenv(kEnvIntegrity, "low", 1); }
    void SetMedium() { ::unsetenv(kEnvIntegrity); }
    // Back to medium before the base class tears down, so that neither its work nor a later test
    // in this process runs at low.
    void TearDown() override {
        SetMedium();
        RegistryTest::TearDown();
    }
};

const std::u16string kLow = u"Software\\Microsoft\\Internet Explorer\\LowRegistry";

TEST_F(IntegrityTest, LowIntegrityWritesOnlyAtOrBelowTheWritableKey) {
    {
        // Written while still at medium, since the same write is refused at low. Its value is the
        // witness for the read at the end.
        ScopedHKey outside(Create(u"Software\\Product"));
        ASSERT_EQ(SetString(outside.Get(), u"V", u"medium"), ERROR_SUCCESS);
    }
    SetLow();
    enum class Op { kCreate, kSetValue, kDeleteValue, kDeleteKey, kDeleteTree };
    // The rows run in order and share keys: the first creates the Product key that the set and
    // delete rows below use, and the third creates Other, which "delete key below" removes under
    // its usual spelling. The sibling row gives LowRegistryExtra, which begins with the writable
    // path but has no separator after it, so comparing plain prefixes would wrongly let it
    // through.
    const struct {
        const char* label;
        HKEY root;
        std::u16string path;
        Op op;
        LSTATUS expected;
    } kCases[] = {
        {"create below, with missing parents", HKEY_CURRENT_USER, kLow + u"\\Software\\Product",
         Op::kCreate, ERROR_SUCCESS},
        {"create the writable key itself", HKEY_CURRENT_USER, kLow, Op::kCreate, ERROR_SUCCESS},
        {"create spelled in another case", HKEY_CURRENT_USER,
         u"software\\microsoft\\INTERNET EXPLORER\\lowregistry\\Other", Op::kCreate, ERROR_SUCCESS},
        {"set below", HKEY_CURRENT_USER, kLow + u"\\Software\\Product", Op::kSetValue,
         ERROR_SUCCESS},
        {"delete value below", HKEY_CURRENT_USER, kLow + u"\\Software\\Product", Op::kDeleteValue,
         ERROR_SUCCESS},
        {"delete key below", HKEY_CURRENT_USER, kLow + u"\\Other", Op::kDeleteKey, ERROR_SUCCESS},
        {"create outside", HKEY_CURRENT_USER, u"Software\\Elsewhere", Op::kCreate,
         ERROR_ACCESS_DENIED},
        {"create a parent of the writable key", HKEY_CURRENT_USER,
         u"Software\\Microsoft\\Internet Explorer\\Main", Op::kCreate, ERROR_ACCESS_DENIED},
        {"a sibling sharing the prefix", HKEY_CURRENT_USER, kLow + u"Extra", Op::kCreate,
         ERROR_ACCESS_DENIED},
        {"same path under another root", HKEY_LOCAL_MACHINE, kLow, Op::kCreate,
         ERROR_ACCESS_DENIED},
        {"set outside", HKEY_CURRENT_USER, u"Software\\Product", Op::kSetValue,
         ERROR_ACCESS_DENIED},
        {"delete value outside", HKEY_CURRENT_USER, u"Software\\Product", Op::kDeleteValue,
         ERROR_ACCESS_DENIED},
        {"delete key outside", HKEY_CURRENT_USER, u"Software\\Product", Op::kDeleteKey,
         ERROR_ACCESS_DENIED},
        {"delete tree outside", HKEY_CURRENT_USER, u"Software\\Product", Op::kDeleteTree,
         ERROR_ACCESS_DENIED},
    };
    for (const auto& c : kCases) {
        LSTATUS result = ERROR_SUCCESS;
        ScopedHKey key;
        switch (c.op) {
            case Op::kCreate:
                result = RegCreateKeyEx(c.root, c.path, 0, KEY_ALL_ACCESS, key.Receive());
                break;
            case Op::kSetValue:
                // Opening for writing outside fails already; that is the answer then.
                result = RegOpenKeyEx(c.root, c.path, KEY_SET_VALUE, key.Receive());
                if (result == ERROR_SUCCESS)
                    result = SetString(key.Get(), u"V", u"low");
                break;
            case Op::kDeleteValue:
                result = RegOpenKeyEx(c.root, c.path, KEY_SET_VALUE, key.Receive());
                // Skipped when the open was refused, so the refusal itself stays the result.
                if (result == ERROR_SUCCESS)
                    result = RegDeleteValue(key.Get(), u"V");
                break;
            case Op::kDeleteKey:
                // Deleting goes by root and path without opening a key first, so the answer here
                // comes from the delete call itself.
                result = RegDeleteKey(c.root, c.path);
                break;
            case Op::kDeleteTree:
                result = RegDeleteTree(c.root, c.path);
                break;
        }
        EXPECT_EQ(result, c.expected) << c.label;
    }

    // Reading is allowed everywhere.
    ScopedHKey reader;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Product", KEY_READ, reader.Receive()),
              ERROR_SUCCESS);
    // Still the value from medium, so the refused set and the three refused deletes on this key
    // left nothing changed.
    EXPECT_EQ(QueryString(reader.Get(), u"V"), u"medium");
    ScopedHKey existing;
    EXPECT_EQ(
        RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Product", 0, KEY_READ, existing.Receive()),
        ERROR_SUCCESS)
        << "creating an existing key for reading only opens it";
}

TEST_F(IntegrityTest, TheLevelIsReadOnEveryCall) {
    ScopedHKey key(Create(u"Software\\Flip"));  // opened for writing at medium
    // The handle keeps the write access it was opened with; the refusals below come from the level
    // at the time of each call.
    SetLow();
    EXPECT_EQ(SetString(key.Get(), u"V", u"x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTree(key.Get(), u""), ERROR_ACCESS_DENIED);
    SetMedium();
    // The same handle works again without being reopened, which also shows that the refused tree
    // delete left the key in place.
    EXPECT_EQ(SetString(key.Get(), u"V", u"x"), ERROR_SUCCESS);
}

}  // namespace
}  // namespace lumexo::test
