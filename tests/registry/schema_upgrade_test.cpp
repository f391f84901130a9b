// A registry file of the earlier layout (change counters in the keys table) is taken over as it
// is: its keys, values and counters stay, and notification and enumeration work on it.

#include <gtest/gtest.h>

#include <string>

#include "platform/base/sync_event.h"
#include "platform/registry/registry.h"
#include "platform/sqlite/sqlite_database.h"
#include "tests/registry/registry_test_util.h"

namespace lumexo::test {
namespace {

using SchemaUpgradeTest = RegistryTest;

// The earlier layout with HKCU\Software\App holding one string value "Name" = "x".
constexpr char kEarlierFile[] = R"sql(
CREATE TABLE keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  value_changes INTEGER NOT NULL DEFAULT 0,
  name_changes INTEGER NOT NULL DEFAULT 0,
  subtree_value_changes INTEGER NOT NULL DEFAULT 0,
  subtree_name_changes INTEGER NOT NULL DEFAULT 0,
  UNIQUE(parent, folded));
CREATE TABLE vals(
  key INTEGER NOT NULL,
  folded TEXT NOT NULL,
  name TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(key, folded)) WITHOUT ROWID;
INSERT INTO keys(id, parent, name, folded, value_changes, name_changes, subtree_value_changes,
                 subtree_name_changes)
  VALUES (1, NULL, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT', 0, 0, 0, 0),
         (2, NULL, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER', 0, 1, 1, 2),
         (3, NULL, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE', 0, 0, 0, 0),
         (4, 2, 'Software', 'SOFTWARE', 0, 1, 1, 1),
         (5, 4, 'App', 'APP', 1, 0, 1, 0);
INSERT INTO vals(key, folded, name, type, data) VALUES (5, 'NAME', 'Name', 1, x'78000000');
PRAGMA user_version = 1;
)sql";

TEST_F(SchemaUpgradeTest, EarlierFileKeepsItsDataAndNotifies) {
    {
        sql::OpenError error;
        auto db =
            sql::Database::Open(m_profile.path() + "/registry.db", sql::OpenOptions{}, &error);
        ASSERT_TRUE(db) << error.message;
        ASSERT_EQ(db->Exec(kEarlierFile), SQLITE_OK) << db->LastError();
    }

    ScopedHKey app;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\App", KEY_ALL_ACCESS, app.Receive()),
              ERROR_SUCCESS)
        << RegistryDiagnostic();
    DWORD type = 0;
    EXPECT_EQ(QueryBytes(app.Get(), u"name", &type), (std::vector<std::uint8_t>{'x', 0, 0, 0}));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    std::u16string name;
    EXPECT_EQ(RegEnumValue(app.Get(), 0, &name, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(name, u"Name");
    EXPECT_EQ(RegEnumValue(app.Get(), 1, &name, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS)
        << "the key's counters are no value";

    // A change below a watched key reaches its subtree watch, and one of the key itself its
    // plain watch, through the counters taken over.
    ScopedHKey software(Create(u"Software"));
    Event subtree(Event::Reset::kManual);
    Event own(Event::Reset::kManual);
    ASSERT_EQ(
        RegNotifyChangeKeyValue(software.Get(), true, REG_NOTIFY_CHANGE_LAST_SET, &subtree, true),
        ERROR_SUCCESS);
    ASSERT_EQ(RegNotifyChangeKeyValue(app.Get(), false, REG_NOTIFY_CHANGE_LAST_SET, &own, true),
              ERROR_SUCCESS);
    std::vector<std::uint8_t> data = RegDwordBytes(7);
    ASSERT_EQ(RegSetValueEx(app.Get(), u"Count", REG_DWORD, data.data(), 4), ERROR_SUCCESS);
    EXPECT_EQ(subtree.Wait(5000), WAIT_OBJECT_0);
    EXPECT_EQ(own.Wait(5000), WAIT_OBJECT_0);

    // New keys get counters of their own; deleting the tree takes everything.
    ScopedHKey child(Create(u"Software\\App\\Child"));
    Event childWatch(Event::Reset::kManual);
    ASSERT_EQ(
        RegNotifyChangeKeyValue(child.Get(), false, REG_NOTIFY_CHANGE_LAST_SET, &childWatch, true),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(child.Get(), u"", REG_DWORD, data.data(), 4), ERROR_SUCCESS);
    EXPECT_EQ(childWatch.Wait(5000), WAIT_OBJECT_0);
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, u"Software\\App"), ERROR_SUCCESS);
    ScopedHKey gone;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\App", KEY_READ, gone.Receive()),
              ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace lumexo::test
