#include "platform/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

constexpr char kCreateTable[] = "CREATE TABLE t(k INTEGER PRIMARY KEY, v)";
constexpr char kInsert[] = "INSERT INTO t(k, v) VALUES(?1, ?2)";
constexpr char kCount[] = "SELECT count(*) FROM t";
constexpr char kValueOf[] = "SELECT v, typeof(v) FROM t WHERE k = ?1";

class SqliteDatabaseTest : public ::testing::Test {
  protected:
    std::string PathOf(const std::string& name) const { return m_profile.path() + "/" + name; }

    // A database at `name` holding table t, closed again.
    std::string MakeDatabase(const std::string& name) {
        std::string path = PathOf(name);
        sql::OpenError error;
        auto db = sql::Database::Open(path, sql::OpenOptions{}, &error);
        EXPECT_TRUE(db) << error.message;
        if (db) {
            EXPECT_EQ(db->Exec(kCreateTable), SQLITE_OK);
        }
        return path;
    }

    std::unique_ptr<sql::Database> OpenOrFail(const std::string& path,
                                              const sql::OpenOptions& options = {}) {
        sql::OpenError error;
        auto db = sql::Database::Open(path, options, &error);
        EXPECT_TRUE(db) << path << ": " << error.message;
        return db;
    }

    static std::int64_t Count(sql::Database& db) {
        std::int64_t count = -1;
        EXPECT_EQ(db.QueryInt(kCount, &count), SQLITE_OK) << db.LastError();
        return count;
    }

    test::TempProfile m_profile;
};

TEST_F(SqliteDatabaseTest, OpenFailuresNameTheirCause) {
    const std::string damaged = PathOf("damaged.db");
    std::ofstream(damaged) << std::string(8192, 'x');
    struct Case {
        const char* label;
        std::string path;
        sql::OpenOptions options;
        int code;
        int systemError;  // -1: any
    } kCases[] = {
        {"missing file read-only",
         PathOf("missing.db"),
         {.mode = sql::OpenMode::kReadOnly},
         SQLITE_CANTOPEN,
         ENOENT},
        {"missing file without create",
         PathOf("missing.db"),
         {.mode = sql::OpenMode::kReadWrite},
         SQLITE_CANTOPEN,
         ENOENT},
        {"folder missing", PathOf("no/such/folder.db"), {}, SQLITE_CANTOPEN, -1},
        // Switching the journal mode is the first read of the file.
        {"not a database", damaged, {}, SQLITE_NOTADB, -1},
    };
    for (const Case& c : kCases) {
        sql::OpenError error;
        auto db = sql::Database::Open(c.path, c.options, &error);
        EXPECT_FALSE(db) << c.label;
        EXPECT_EQ(error.code, c.code) << c.label << ": " << error.message;
        EXPECT_FALSE(error.message.empty()) << c.label;
        if (c.systemError >= 0) {
            EXPECT_EQ(error.systemError, c.systemError) << c.label;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(PathOf("missing.db"))) << "created without kCreate";
}

TEST_F(SqliteDatabaseTest, DamagedFileOpenedWithoutJournalSwitchFailsAtFirstRead) {
    const std::string damaged = PathOf("damaged.db");
    std::ofstream(damaged) << std::string(8192, 'x');
    auto db = OpenOrFail(damaged, {.journal = sql::JournalMode::kUnchanged});
    ASSERT_TRUE(db);
    std::int64_t count = 0;
    EXPECT_EQ(db->QueryInt(kCount, &count), SQLITE_NOTADB);
    EXPECT_EQ(db->LastErrorCode(), SQLITE_NOTADB);
    EXPECT_FALSE(db->Prepare(kCount)) << "nothing can be prepared on a file that is no database";
}

TEST_F(SqliteDatabaseTest, ReadOnlyConnectionReadsAndRefusesWrites) {
    const std::string path = MakeDatabase("readonly.db");
    {
        auto writer = OpenOrFail(path);
        sql::Statement insert = writer->Prepare(kInsert);
        insert.Bind(1, 1);
        insert.Bind(2, "one");
        ASSERT_EQ(insert.Run(), SQLITE_OK) << writer->LastError();
    }
    auto reader = OpenOrFail(path, {.mode = sql::OpenMode::kReadOnly});
    ASSERT_TRUE(reader);
    EXPECT_EQ(Count(*reader), 1);
    sql::Statement insert = reader->Prepare(kInsert);
    ASSERT_TRUE(insert);
    insert.Bind(1, 2);
    insert.Bind(2, "two");
    EXPECT_EQ(insert.Run(), SQLITE_READONLY);
    EXPECT_EQ(Count(*reader), 1);
}

TEST_F(SqliteDatabaseTest, WriterMeetsBusyDatabaseAtBeginAndGetsInAfterCommit) {
    const std::string path = MakeDatabase("busy.db");
    auto first = OpenOrFail(path);
    auto second = OpenOrFail(path, {.busyTimeoutMs = 20});
    ASSERT_TRUE(first && second);

    auto holding = std::make_unique<sql::Transaction>(*first);
    ASSERT_EQ(holding->BeginResult(), SQLITE_OK);
    {
        sql::Transaction blocked(*second);
        EXPECT_EQ(blocked.BeginResult(), SQLITE_BUSY);
        EXPECT_EQ(blocked.Commit(), SQLITE_BUSY) << "a transaction that never began";
        EXPECT_FALSE(second->InTransaction());
    }
    // A reader still sees the last commit while the writer holds its lock (WAL).
    EXPECT_EQ(Count(*second), 0);
    ASSERT_EQ(holding->Commit(), SQLITE_OK);
    holding.reset();

    sql::Transaction after(*second);
    EXPECT_EQ(after.BeginResult(), SQLITE_OK);
    EXPECT_EQ(after.Commit(), SQLITE_OK);
}

TEST_F(SqliteDatabaseTest, FailedBindIsReportedByTheStepAndDoesNotStay) {
    auto db = OpenOrFail(MakeDatabase("bind.db"));
    ASSERT_TRUE(db);
    {
        sql::Statement insert = db->Prepare(kInsert);
        ASSERT_TRUE(insert);
        EXPECT_EQ(insert.Bind(1, 7), SQLITE_OK);
        EXPECT_EQ(insert.Bind(3, "no such parameter"), SQLITE_RANGE);
        EXPECT_EQ(insert.Bind(2, "seven"), SQLITE_OK);
        EXPECT_EQ(insert.Run(), SQLITE_RANGE) << "the first failing bind is answered";
    }
    EXPECT_EQ(Count(*db), 0) << "a statement with a failed bind never runs";

    // The cached statement comes back clean: no bindings, no remembered failure.
    sql::Statement again = db->Prepare(kInsert);
    again.Bind(1, 8);
    EXPECT_EQ(again.Run(), SQLITE_OK) << db->LastError();
    sql::Statement value = db->Prepare(kValueOf);
    value.Bind(1, 8);
    ASSERT_EQ(value.Step(), SQLITE_ROW);
    EXPECT_TRUE(value.ColumnIsNull(0)) << "the earlier binding of ?2 did not stay";
}

TEST_F(SqliteDatabaseTest, EmptyTextAndBlobAreStoredAsEmptyNotNull) {
    auto db = OpenOrFail(MakeDatabase("empty.db"));
    ASSERT_TRUE(db);
    struct Case {
        const char* label;
        std::int64_t key;
        const char* type;
    } kCases[] = {{"empty text", 1, "text"}, {"empty blob", 2, "blob"}, {"null", 3, "null"}};
    for (const Case& c : kCases) {
        sql::Statement insert = db->Prepare(kInsert);
        insert.Bind(1, c.key);
        if (c.key == 1)
            insert.Bind(2, std::string_view());
        else if (c.key == 2)
            insert.BindBlob(2, {});
        else
            insert.BindNull(2);
        ASSERT_EQ(insert.Run(), SQLITE_OK) << c.label << ": " << db->LastError();
        sql::Statement value = db->Prepare(kValueOf);
        value.Bind(1, c.key);
        ASSERT_EQ(value.Step(), SQLITE_ROW) << c.label;
        EXPECT_EQ(value.ColumnText(1), c.type) << c.label;
    }
}

TEST_F(SqliteDatabaseTest, TransactionsRollBackUnlessCommittedAndNestAsSavepoints) {
    auto db = OpenOrFail(MakeDatabase("transactions.db"));
    ASSERT_TRUE(db);
    auto insert = [&](std::int64_t key) {
        sql::Statement statement = db->Prepare(kInsert);
        statement.Bind(1, key);
        statement.BindNull(2);
        return statement.Run();
    };
    {
        sql::Transaction dropped(*db);
        ASSERT_EQ(insert(1), SQLITE_OK);
    }
    EXPECT_EQ(Count(*db), 0) << "not committed";
    {
        sql::Transaction outer(*db);
        ASSERT_EQ(insert(2), SQLITE_OK);
        {
            sql::Transaction inner(*db);
            ASSERT_EQ(inner.BeginResult(), SQLITE_OK);
            ASSERT_EQ(insert(3), SQLITE_OK);
        }  // rolls back only the inner part
        {
            sql::Transaction inner(*db);
            ASSERT_EQ(insert(4), SQLITE_OK);
            ASSERT_EQ(inner.Commit(), SQLITE_OK);
        }
        EXPECT_TRUE(db->InTransaction()) << "the inner commit leaves the outer open";
        ASSERT_EQ(outer.Commit(), SQLITE_OK);
    }
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(Count(*db), 2);
    sql::Statement value = db->Prepare(kValueOf);
    value.Bind(1, 3);
    EXPECT_EQ(value.Step(), SQLITE_DONE) << "row 3 was rolled back";
}

TEST_F(SqliteDatabaseTest, KeptLogOutlivesTheLastConnection) {
    struct Case {
        const char* label;
        sql::WalLog log;
        bool logRemains;
    } kCases[] = {{"removed", sql::WalLog::kRemovedByLastClose, false},
                  {"kept", sql::WalLog::kKept, true}};
    for (const Case& c : kCases) {
        const std::string path = PathOf(std::string(c.label) + ".db");
        {
            auto db = OpenOrFail(path, {.walLog = c.log});
            ASSERT_TRUE(db) << c.label;
            ASSERT_EQ(db->Exec(kCreateTable), SQLITE_OK) << c.label;
            EXPECT_TRUE(std::filesystem::exists(path + "-wal")) << c.label;
        }
        EXPECT_EQ(std::filesystem::exists(path + "-wal"), c.logRemains) << c.label;
        auto reopened = OpenOrFail(path);
        ASSERT_TRUE(reopened) << c.label;
        EXPECT_EQ(Count(*reopened), 0) << c.label << ": the table survives either way";
    }
}

TEST_F(SqliteDatabaseTest, BadSqlGivesAnEmptyStatementWithTheReason) {
    auto db = OpenOrFail(MakeDatabase("bad.db"));
    ASSERT_TRUE(db);
    static constexpr char kBad[] = "SELEC nothing";
    sql::Statement cached = db->Prepare(kBad);
    EXPECT_FALSE(cached);
    EXPECT_EQ(cached.Step(), SQLITE_MISUSE);
    EXPECT_NE(db->LastError().find("syntax error"), std::string::npos) << db->LastError();
    EXPECT_FALSE(db->PrepareOnce("SELECT * FROM missing_table"));
    EXPECT_NE(db->LastError().find("no such table"), std::string::npos) << db->LastError();
    std::int64_t value = 0;
    EXPECT_EQ(db->QueryInt("SELECT 1 WHERE 0", &value), SQLITE_MISMATCH) << "no row";
}

}  // namespace
}  // namespace lumexo
