#pragma once
// The journal a registry load worker writes while it works, and the check of a database against
// it. A worker owns a subtree; before each write it writes a "B" line naming what the write
// changes, after the registry acknowledged it an "A" line, after a refusal an "F" line:
//
//   B <seq> <change> [<change> ...]      a change: S <key> <value> <hex data> (set),
//   A <seq>                                          D <key> <value> (delete a value),
//   F <seq> <status>                                 T <key> (delete the key and its values)
//
// The acknowledged state is the worker's first state with every acknowledged write applied. A
// worker killed between a "B" line and its answer leaves one write in flight: the database holds
// either the acknowledged state or that state with the whole write applied, never a part of it.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumexo::test {

// The values of a worker's subtree: "key\value" to the data in hexadecimal.
using LoadSnapshot = std::map<std::string, std::string>;

struct LoadChange {
    char kind = 'S';  // 'S', 'D' or 'T'
    std::string key;
    std::string value;
    std::string data;  // hexadecimal, for 'S'
};

// The journal line that announces `changes` as write `sequence`.
std::string BeginLine(long sequence, const std::vector<LoadChange>& changes);

void ApplyChanges(const std::vector<LoadChange>& changes, LoadSnapshot* snapshot);

struct JournalVerdict {
    bool ok = false;
    std::string problem;  // why not, in words
    long acknowledged = 0;
    long refused = 0;
    bool inFlight = false;         // a write was begun and never answered
    bool inFlightApplied = false;  // ... and the database holds it
};

// Checks `actual` against the journal of a worker that started from `initial`.
JournalVerdict VerifyJournal(const LoadSnapshot& initial,
                             std::string_view journal,
                             const LoadSnapshot& actual);

}  // namespace lumexo::test
