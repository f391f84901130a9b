#include "tests/hardening/registry_load_journal.h"

#include <sstream>

namespace lumexo::test {
namespace {

std::optional<std::vector<LoadChange>> ParseChanges(std::istringstream& in) {
    std::vector<LoadChange> changes;
    std::string kind;
    while (in >> kind) {
        LoadChange change;
        change.kind = kind == "S" ? 'S' : kind == "D" ? 'D' : kind == "T" ? 'T' : '?';
        if (change.kind == '?' || !(in >> change.key))
            return std::nullopt;
        if (change.kind != 'T' && !(in >> change.value))
            return std::nullopt;
        if (change.kind == 'S' && !(in >> change.data))
            return std::nullopt;
        changes.push_back(std::move(change));
    }
    if (changes.empty())
        return std::nullopt;
    return changes;
}

std::string Describe(const LoadSnapshot& snapshot) {
    std::string text;
    for (const auto& [name, data] : snapshot)
        text += " " + name + "=" + data;
    return text.empty() ? " (nothing)" : text;
}

}  // namespace

std::string BeginLine(long sequence, const std::vector<LoadChange>& changes) {
    std::string line = "B " + std::to_string(sequence);
    for (const LoadChange& change : changes) {
        line += ' ';
        line += change.kind;
        line += ' ' + change.key;
        if (change.kind != 'T')
            line += ' ' + change.value;
        if (change.kind == 'S')
            line += ' ' + change.data;
    }
    return line + "\n";
}

void ApplyChanges(const std::vector<LoadChange>& changes, LoadSnapshot* snapshot) {
    for (const LoadChange& change : changes) {
        if (change.kind == 'S') {
            (*snapshot)[change.key + "\\" + change.value] = change.data;
        } else if (change.kind == 'D') {
            snapshot->erase(change.key + "\\" + change.value);
        } else {
            const std::string prefix = change.key + "\\";
            for (auto it = snapshot->lower_bound(prefix);
                 it != snapshot->end() && it->first.starts_with(prefix);)
                it = snapshot->erase(it);
        }
    }
}

JournalVerdict VerifyJournal(const LoadSnapshot& initial,
                             std::string_view journal,
                             const LoadSnapshot& actual) {
    JournalVerdict verdict;
    LoadSnapshot acknowledged = initial;
    std::optional<std::vector<LoadChange>> pending;
    long pendingSequence = -1;
    std::istringstream lines{std::string(journal)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream in(line);
        std::string tag;
        long sequence = -1;
        if (!(in >> tag >> sequence)) {
            // A worker killed in the middle of writing a line leaves a cut last line.
            if (lines.peek() == EOF)
                break;
            verdict.problem = "journal line " + std::to_string(number) + " is unreadable";
            return verdict;
        }
        if (tag == "B") {
            if (pending) {
                verdict.problem = "write " + std::to_string(pendingSequence) + " never answered";
                return verdict;
            }
            pending = ParseChanges(in);
            pendingSequence = sequence;
            if (!pending) {
                if (lines.peek() == EOF)
                    break;
                verdict.problem = "journal line " + std::to_string(number) + " is unreadable";
                return verdict;
            }
        } else if ((tag == "A" || tag == "F") && pending && sequence == pendingSequence) {
            if (tag == "A") {
                ApplyChanges(*pending, &acknowledged);
                ++verdict.acknowledged;
            } else {
                ++verdict.refused;
            }
            pending.reset();
        } else {
            verdict.problem = "journal line " + std::to_string(number) + " answers no write";
            return verdict;
        }
    }
    if (actual == acknowledged) {
        verdict.ok = true;
        verdict.inFlight = pending.has_value();
        return verdict;
    }
    if (pending) {
        verdict.inFlight = true;
        LoadSnapshot applied = acknowledged;
        ApplyChanges(*pending, &applied);
        if (actual == applied) {
            verdict.ok = true;
            verdict.inFlightApplied = true;
            return verdict;
        }
    }
    verdict.problem = "the database holds" + Describe(actual) + " but the acknowledged writes" +
                      (pending ? " (without or with the write in flight)" : "") + " make" +
                      Describe(acknowledged);
    return verdict;
}

}  // namespace lumexo::test
