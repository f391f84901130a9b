#include <gtest/gtest.h>

#include "tests/hardening/registry_load_journal.h"

namespace lumexo::test {
namespace {

TEST(RegistryLoadJournalTest, TheDatabaseMustHoldEveryAcknowledgedWriteAndAtMostTheOneInFlight) {
    const LoadSnapshot kInitial{{"k0\\v0", "00"}, {"k1\\v1", "11"}};
    const struct {
        const char* label;
        std::string journal;
        LoadSnapshot actual;
        bool ok;
        bool inFlight;
        bool inFlightApplied;
    } kCases[] = {
        {"nothing written", "", kInitial, true, false, false},
        {"an acknowledged set",
         "B 0 S k2 v0 aa\nA 0\n",
         {{"k0\\v0", "00"}, {"k1\\v1", "11"}, {"k2\\v0", "aa"}},
         true,
         false,
         false},
        {"an acknowledged set lost", "B 0 S k2 v0 aa\nA 0\n", kInitial, false, false, false},
        {"an acknowledged delete undone", "B 0 D k0 v0\nA 0\n", kInitial, false, false, false},
        {"an acknowledged tree delete", "B 0 T k0\nA 0\n", {{"k1\\v1", "11"}}, true, false, false},
        {"a refused write applied anyway",
         "B 0 S k0 v0 bb\nF 0 2\n",
         {{"k0\\v0", "bb"}, {"k1\\v1", "11"}},
         false,
         false,
         false},
        {"a refused write", "B 0 D k5 v5\nF 0 2\n", kInitial, true, false, false},
        {"in flight, not committed",
         "B 0 S k0 v0 bb\nA 0\nB 1 S k1 v1 cc\n",
         {{"k0\\v0", "bb"}, {"k1\\v1", "11"}},
         true,
         true,
         false},
        {"in flight, committed",
         "B 0 S k0 v0 bb\nA 0\nB 1 S k1 v1 cc\n",
         {{"k0\\v0", "bb"}, {"k1\\v1", "cc"}},
         true,
         true,
         true},
        {"in flight transaction, half of it",
         "B 0 S k0 v0 bb S k1 v1 cc\n",
         {{"k0\\v0", "bb"}, {"k1\\v1", "11"}},
         false,
         true,
         false},
        {"in flight transaction, all of it",
         "B 0 S k0 v0 bb S k1 v1 cc\n",
         {{"k0\\v0", "bb"}, {"k1\\v1", "cc"}},
         true,
         true,
         true},
        {"a value nobody wrote",
         "",
         {{"k0\\v0", "00"}, {"k1\\v1", "11"}, {"k9\\v9", "99"}},
         false,
         false,
         false},
        {"a line cut by the kill",
         "B 0 S k0 v0 bb\nA 0\nB 1 S k1",
         {{"k0\\v0", "bb"}, {"k1\\v1", "11"}},
         true,
         false,
         false},
        {"an answer to no write", "A 4\n", kInitial, false, false, false},
        {"two writes begun at once", "B 0 D k0 v0\nB 1 D k1 v1\n", LoadSnapshot{}, false, false,
         false},
    };
    for (const auto& c : kCases) {
        JournalVerdict verdict = VerifyJournal(kInitial, c.journal, c.actual);
        EXPECT_EQ(verdict.ok, c.ok) << c.label << ": " << verdict.problem;
        if (c.ok) {
            EXPECT_EQ(verdict.inFlight, c.inFlight) << c.label;
            EXPECT_EQ(verdict.inFlightApplied, c.inFlightApplied) << c.label;
        } else {
            EXPECT_FALSE(verdict.problem.empty()) << c.label;
        }
    }
}

TEST(RegistryLoadJournalTest, BeginLinesReadBackAsTheChangesTheyAnnounce) {
    const std::vector<LoadChange> changes{
        {'S', "k1", "v2", "abcd"}, {'D', "k3", "v4", {}}, {'T', "k5", {}, {}}};
    LoadSnapshot initial{{"k3\\v4", "01"}, {"k5\\v0", "02"}, {"k5\\v1", "03"}, {"k6\\v0", "04"}};
    LoadSnapshot expected = initial;
    ApplyChanges(changes, &expected);
    EXPECT_EQ(expected, (LoadSnapshot{{"k1\\v2", "abcd"}, {"k6\\v0", "04"}}));
    JournalVerdict verdict = VerifyJournal(initial, BeginLine(7, changes) + "A 7\n", expected);
    EXPECT_TRUE(verdict.ok) << verdict.problem;
    EXPECT_EQ(verdict.acknowledged, 1);
}

}  // namespace
}  // namespace lumexo::test
