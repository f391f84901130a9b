/*
 * Carries out one parsed registry command and turns the outcome into printed text and an exit
 * code. RunCommand picks the operation. Query and export share WalkTree and ReadValues; export
 * then hands the collected tree to the .reg writer, while import applies the entries of a parsed
 * file in file order inside one transaction. Registry status codes travel up as they are until
 * Describe words them, and Report prints the message and yields 1. Add parses its data, export
 * collects its tree and import checks its file before the first change is made.
 */
#include "platform/registry/tool/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_read.h"
#include "platform/registry/tool/reg_file.h"
#include "platform/registry/tool/value_text.h"
#include "platform/system/scoped_fd.h"
#include "platform/system/write_access.h"

namespace lumexo::reg_tool {

namespace {

constexpr const char* kSuccess = "The operation completed successfully.";
constexpr const char* kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.";

// One failure to report; `Report` prints it and answers the exit code.
struct Failure {
    std::string message;
};

int Report(std::ostream& err, const Failure& failure) {
    err << failure.message << "\n";
    return 1;
}

// Each message starts with "ERROR:" and one space, because ReportImportFailure cuts the text at
// the first space. A new case must keep that form.
std::string Describe(LSTATUS status) {
    switch (status) {
        case ERROR_FILE_NOT_FOUND:
            return kNotFound;
        case ERROR_ACCESS_DENIED:
            return "ERROR: Access is denied.";
        case ERROR_INVALID_PARAMETER:
            return "ERROR: Invalid key name (empty names, a leading \"\\\" or a name longer than "
                   "255 characters).";
        case ERROR_KEY_DELETED:
            return "ERROR: The key was deleted while this operation ran.";
        case ERROR_BADDB:
        case ERROR_CANTOPEN:
        case ERROR_CANTREAD:
        case ERROR_CANTWRITE: {
            // The diagnostic can say more than the status does. When it is empty, the number is
            // shown so that these four cases can still be told apart.
            std::string reason = RegistryDiagnostic();
            return "ERROR: " + (reason.empty() ? "The registry database cannot be used (error " +
                                                     std::to_string(status) + ")."
                                               : reason);
        }
        default:
            return "ERROR: The operation failed (error " + std::to_string(status) + ").";
    }
}

using Value = RegValue;

// Every value of a key in name order.
LSTATUS ReadValues(HKEY key, std::vector<Value>* values) {
    values->clear();
    // Asks for index 0, 1, 2 and so on until ERROR_NO_MORE_ITEMS, which is the normal end: a key
    // without values stops at index 0 and gives an empty list with success. On another error the
    // values read so far stay in the list, so a caller must look at the status first.
    for (DWORD index = 0;; ++index) {
        RegRead<RegValue> value = ReadValueAt(key, index);
        if (value.status() == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (!value)
            return value.status();
        values->push_back(*std::move(value));
    }
}

// Works by index as ReadValues does. The names are relative to `key`, not full paths, and their
// enumeration order is what gives WalkTree its order.
LSTATUS ReadSubkeys(HKEY key, std::vector<std::u16string>* names) {
    names->clear();
    for (DWORD index = 0;; ++index) {
        std::u16string name;
        LSTATUS status = RegEnumKeyEx(key, index, &name);
        if (status == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (status != ERROR_SUCCESS)
            return status;
        names->push_back(std::move(name));
    }
}

// The registry stores a key's default value under the empty name, which would print as a gap.
std::string ShownName(std::u16string_view name) {
    return name.empty() ? "(Default)" : Utf16ToUtf8(name);
}

// Visits the key and its subtree, each key before its subkeys and subkeys in name order,
// with an explicit stack: a tree may be as deep as the registry allows. `visit` gets each
// open key and its name relative to the start ("" for the start itself). A subkey deleted
// meanwhile by another process is skipped.
template <typename Visit>
LSTATUS WalkTree(HKEY start, Visit&& visit) {
    // `key` is the handle the walk uses, and `owned` keeps a child open for as long as its entry
    // lives. They are separate because the start key must still be open for the caller after the
    // walk.
    struct Pending {
        ScopedHKey owned;  // empty for the start key, which the caller owns
        HKEY key;
        std::u16string relative;
    };
    // With subkeys B and C under A, and D under B: A is popped and pushes C, then B; B is popped
    // and pushes D; D and C follow. The order of visits is A, B, D, C.
    std::vector<Pending> stack;
    stack.push_back({ScopedHKey(), start, u""});
    while (!stack.empty()) {
        // Moved out instead of referenced, since push_back below may reallocate the stack. It also
        // keeps this key open until its subkeys have been opened through it.
        Pending current = std::move(stack.back());
        stack.pop_back();
        if (LSTATUS status = visit(current.key, current.relative); status != ERROR_SUCCESS)
            return status;
        std::vector<std::u16string> subkeys;
        if (LSTATUS status = ReadSubkeys(current.key, &subkeys); status != ERROR_SUCCESS)
            return status;
        // Pushed last to first, so the first subkey is visited next.
        for (auto it = subkeys.rbegin(); it != subkeys.rend(); ++it) {
            ScopedHKey child;
            LSTATUS status = RegOpenKeyEx(current.key, *it, KEY_READ, child.Receive());
            // The subkey went away between the listing and this call, so it is left out. Another
            // failure, such as a subkey the caller may not read, ends the walk, so that a partial
            // result is not taken for a complete one.
            if (status == ERROR_FILE_NOT_FOUND)
                continue;
            if (status != ERROR_SUCCESS)
                return status;
            // Read before the move: a braced list is evaluated from left to right, so calling
            // Get() inside it would ask a `child` that has already given up its handle.
            HKEY handle = child.Get();
            stack.push_back({std::move(child), handle,
                             current.relative.empty() ? *it : current.relative + u"\\" + *it});
        }
    }
    return ERROR_SUCCESS;
}

void PrintValue(std::ostream& out, const Value& value) {
    out << "    " << ShownName(value.name) << "    " << TypeName(value.type) << "    "
        << Utf16ToUtf8(FormatValueData(value.type, value.data)) << "\n";
}

// The default value has the empty name, so /ve gives "" here, and so does a value implied by /t or
// /d without a name.
std::u16string ValueNameOf(const Command& command) {
    return command.value == ValueChoice::kNamed ? command.valueName : std::u16string();
}

// Holds references to the command and the stream, so both must outlive it; RunCommand uses it as a
// temporary for one Run. The match count is not reset, so one object serves one search.
class Query {
  public:
    Query(const Command& command, std::ostream& out) : m_command(command), m_out(out) {}

    int Run(std::ostream& err) {
        ScopedHKey key;
        LSTATUS status =
            RegOpenKeyEx(m_command.key.root, m_command.key.subKey, KEY_READ, key.Receive());
        if (status != ERROR_SUCCESS)
            return Report(err, {Describe(status)});
        // The printed name uses the stored case of every key.
        std::u16string name = RegKeyPath(key.Get());
        if (!m_command.recurse) {
            status = m_command.value == ValueChoice::kNone ? ListKey(key.Get(), name)
                                                           : ShowOneValue(key.Get(), name);
        } else {
            status = Walk(key.Get(), name);
            if (status == ERROR_SUCCESS) {
                // Printed after a complete walk. When the walk fails, the keys already printed
                // stay in the output, and the error follows without a total.
                m_out << "\nEnd of search: " << m_matches << " match(es) found.\n";
                // Without a chosen value the start key itself counts, so the total is at least 1.
                // Zero therefore means that the asked value was found nowhere: the summary still
                // goes to `out`, then the not-found error to `err` with exit code 1.
                if (m_matches == 0 && m_command.value != ValueChoice::kNone)
                    status = ERROR_FILE_NOT_FOUND;
            }
        }
        return status == ERROR_SUCCESS ? 0 : Report(err, {Describe(status)});
    }

  private:
    // The key's values, then the full names of its subkeys.
    LSTATUS ListKey(HKEY key, const std::u16string& name) {
        // Both lists are read before the first line is printed, so a failure in either leaves no
        // half-printed key.
        std::vector<Value> values;
        std::vector<std::u16string> subkeys;
        if (LSTATUS status = ReadValues(key, &values); status != ERROR_SUCCESS)
            return status;
        if (LSTATUS status = ReadSubkeys(key, &subkeys); status != ERROR_SUCCESS)
            return status;
        m_out << "\n" << Utf16ToUtf8(name) << "\n";
        for (const Value& value : values)
            PrintValue(m_out, value);
        if (!subkeys.empty()) {
            m_out << "\n";
            for (const std::u16string& subkey : subkeys)
                m_out << Utf16ToUtf8(name) << "\\" << Utf16ToUtf8(subkey) << "\n";
        }
        return ERROR_SUCCESS;
    }

    LSTATUS ShowOneValue(HKEY key, const std::u16string& name) {
        // Found by enumeration, so the name prints as stored whatever case was asked for.
        std::vector<Value> values;
        if (LSTATUS status = ReadValues(key, &values); status != ERROR_SUCCESS)
            return status;
        const std::u16string wanted = ValueNameOf(m_command);
        for (const Value& value : values) {
            if (EqualsIgnoreCase(value.name, wanted)) {
                m_out << "\n" << Utf16ToUtf8(name) << "\n";
                PrintValue(m_out, value);
                m_out << "\n";
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    }

    // /s: every key of the subtree (this one first), with its values or only the asked one.
    LSTATUS Walk(HKEY start, const std::u16string& startName) {
        const bool allValues = m_command.value == ValueChoice::kNone;
        const std::u16string wanted = allValues ? u"" : ValueNameOf(m_command);
        return WalkTree(start, [&](HKEY key, const std::u16string& relative) {
            const std::u16string name = relative.empty() ? startName : startName + u"\\" + relative;
            std::vector<Value> values;
            if (LSTATUS status = ReadValues(key, &values); status != ERROR_SUCCESS)
                return status;
            if (allValues) {
                m_out << "\n" << Utf16ToUtf8(name) << "\n";
                for (const Value& value : values)
                    PrintValue(m_out, value);
                // The key counts as a match along with its values: a key with three values adds 4,
                // an empty one adds 1.
                m_matches += 1 + static_cast<int>(values.size());
                return ERROR_SUCCESS;
            }
            // A key without the asked value prints nothing, not even its name, and the walk goes
            // on to its subkeys.
            for (const Value& value : values) {
                if (EqualsIgnoreCase(value.name, wanted)) {
                    m_out << "\n" << Utf16ToUtf8(name) << "\n";
                    PrintValue(m_out, value);
                    ++m_matches;
                }
            }
            return ERROR_SUCCESS;
        });
    }

    const Command& m_command;
    std::ostream& m_out;
    int m_matches = 0;
};

int RunAdd(const Command& command, std::ostream& out, std::ostream& err) {
    // /t or /d without a value name still means that a value is written, and ValueNameOf then
    // makes it the default one. With none of the three, the command just creates or opens the key.
    bool setsValue = command.value != ValueChoice::kNone || command.type || command.data;
    Bytes data;
    DWORD type = command.type.value_or(REG_SZ);
    if (setsValue) {
        std::string reason;
        // Parsed before the key is created, so that bad data leave the registry as it was. A
        // missing /d counts as empty text, and ParseValueData decides whether that suits the type.
        if (!ParseValueData(type, command.data.value_or(u""), &data, &reason))
            return Report(err, {"ERROR: " + reason});
    }
    ScopedHKey key;
    // The query right is for the existence check below and the set right for the write. Creating a
    // bare key asks for no right to write values.
    REGSAM access = setsValue ? KEY_QUERY_VALUE | KEY_SET_VALUE : KEY_READ;
    LSTATUS status = RegCreateKeyEx(command.key.root, command.key.subKey, 0, access, key.Receive());
    if (status != ERROR_SUCCESS)
        return Report(err, {Describe(status)});
    if (setsValue) {
        std::u16string name = ValueNameOf(command);
        DWORD size = 0;
        // Without a type or data buffer this just asks whether the value exists. Success means
        // that it does and /f is needed; ERROR_FILE_NOT_FOUND means that it is new; another status
        // stops the command before the write, even with /f.
        status = RegQueryValueEx(key.Get(), name, nullptr, nullptr, &size);
        if (status == ERROR_SUCCESS && !command.force) {
            return Report(err, {"ERROR: The value " + ShownName(name) + " already exists in " +
                                Utf16ToUtf8(RegKeyPath(key.Get())) + ". Pass /f to overwrite it."});
        }
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            return Report(err, {Describe(status)});
        status = RegSetValueEx(key.Get(), name, type, data.data(), static_cast<DWORD>(data.size()));
        if (status != ERROR_SUCCESS)
            return Report(err, {Describe(status)});
    }
    out << kSuccess << "\n";
    return 0;
}

int RunDelete(const Command& command, std::ostream& out, std::ostream& err) {
    // Applies to a key, a single value and /va alike, and comes before anything is opened.
    if (!command.force) {
        return Report(
            err, {"ERROR: delete changes nothing without /f. Pass /f to delete " +
                  std::string(command.value == ValueChoice::kNone ? "the key " : "from the key ") +
                  command.keyText + "."});
    }
    LSTATUS status;
    if (command.value == ValueChoice::kNone) {
        // An empty path stands for the root itself. It is refused here so that the tree deletion
        // below is not asked to remove a whole root.
        if (command.key.subKey.empty())
            return Report(err, {"ERROR: A root key cannot be deleted."});
        status = RegDeleteTree(command.key.root, command.key.subKey);
    } else {
        ScopedHKey key;
        status = RegOpenKeyEx(command.key.root, command.key.subKey, KEY_QUERY_VALUE | KEY_SET_VALUE,
                              key.Receive());
        if (status == ERROR_SUCCESS && command.value == ValueChoice::kAll) {
            // The names are collected first because deleting shifts the indexes. With values a, b
            // and c, deleting index 0 and then asking for index 1 would give c and leave b behind.
            // A key without values succeeds with nothing to do.
            std::vector<Value> values;
            status = ReadValues(key.Get(), &values);
            for (std::size_t i = 0; status == ERROR_SUCCESS && i < values.size(); ++i) {
                status = RegDeleteValue(key.Get(), values[i].name);
                if (status == ERROR_FILE_NOT_FOUND)
                    status = ERROR_SUCCESS;  // deleted meanwhile by someone else
            }
        } else if (status == ERROR_SUCCESS) {
            // Unlike in the /va loop, a missing value is an error here, since the command asked
            // for this one by name.
            status = RegDeleteValue(key.Get(), ValueNameOf(command));
        }
    }
    if (status != ERROR_SUCCESS)
        return Report(err, {Describe(status)});
    out << kSuccess << "\n";
    return 0;
}

// Collects the key and its subtree, parents before children.
LSTATUS Collect(HKEY start, const KeyName& name, RegFile* file) {
    return WalkTree(start, [&](HKEY key, const std::u16string& relative) {
        RegFileKey entry;
        entry.key = name;
        // The separator is added just when the start has a path of its own: "Software" and "X"
        // give "Software\X", while a start at the root gives plain "X". The start key has an empty
        // relative name and keeps its path.
        if (!relative.empty())
            entry.key.subKey += entry.key.subKey.empty() ? relative : u"\\" + relative;
        std::vector<Value> values;
        if (LSTATUS status = ReadValues(key, &values); status != ERROR_SUCCESS)
            return status;
        // The `false` is the remove flag: an export describes values to set. Names and data are
        // moved, since the list is dropped right after.
        for (Value& value : values)
            entry.values.push_back(
                {std::move(value.name), false, value.type, std::move(value.data)});
        file->keys.push_back(std::move(entry));
        return ERROR_SUCCESS;
    });
}

int RunExport(const Command& command, std::ostream& out, std::ostream& err) {
    struct stat existing;
    // Tested before the registry is read, so a refused export costs nothing and leaves the file
    // alone.
    if (!command.overwriteFile && ::stat(command.file.c_str(), &existing) == 0) {
        return Report(err,
                      {"ERROR: The file " + command.file + " exists. Pass /y to overwrite it."});
    }
    ScopedHKey key;
    LSTATUS status = RegOpenKeyEx(command.key.root, command.key.subKey, KEY_READ, key.Receive());
    if (status != ERROR_SUCCESS)
        return Report(err, {Describe(status)});
    // Start from the stored spelling of the key, as it prints in `query`.
    KeyName name = command.key;
    std::u16string stored = RegKeyPath(key.Get());
    // The stored path begins with the root's name, so the part after the first backslash is the
    // path below the root: "HKEY_CURRENT_USER\Software\Abc" gives "Software\Abc". A root alone has
    // no backslash and gives an empty path.
    std::size_t separator = stored.find(u'\\');
    name.subKey = separator == std::u16string::npos ? u"" : stored.substr(separator + 1);
    RegFile file;
    if (status = Collect(key.Get(), name, &file); status != ERROR_SUCCESS)
        return Report(err, {Describe(status)});
    // The whole text is built in memory before the file is opened, so a failure while reading the
    // registry leaves an existing file as it was.
    std::string bytes = WriteRegFile(file);
    // Written under the file helpers' integrity rule: a low-integrity caller writes only
    // inside its own folders and never through a link.
    ScopedFd output;
    if (DWORD error = OpenFileForWriting(command.file, 0666, &output); error != ERROR_SUCCESS) {
        if (error == ERROR_ACCESS_DENIED)
            return Report(err, {"ERROR: Cannot write " + command.file + ": Access is denied."});
        return Report(err, {"ERROR: Cannot write " + command.file + " (error " +
                            std::to_string(error) + ")."});
    }
    // One call may take fewer bytes than offered, and a signal may interrupt it before it takes
    // any. `done` moves by what was taken: with 10000 bytes and a first write of 4096, the next
    // call starts at byte 4096 with 5904 left.
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t wrote = ::write(output.Get(), bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return Report(
                err, {"ERROR: Cannot write " + command.file + ": " + std::strerror(errno) + "."});
        done += static_cast<std::size_t>(wrote);
    }
    // Release gives up the descriptor first, so that it is not closed a second time by its owner.
    // The result matters because some file systems report a failed write just at close.
    if (::close(output.Release()) != 0)
        return Report(err,
                      {"ERROR: Cannot write " + command.file + ": " + std::strerror(errno) + "."});
    out << kSuccess << "\n";
    return 0;
}

int ReportImportFailure(std::ostream& err, const RegFileKey& entry, LSTATUS status) {
    // Describe's text is put into a longer sentence, so its own prefix is cut off: "ERROR: Access
    // is denied." becomes "Access is denied."
    std::string described = Describe(status);
    return Report(err, {"ERROR: Importing [" + Utf16ToUtf8(FullKeyName(entry.key)) +
                        "] failed: " + described.substr(described.find(' ') + 1)});
}

// The limits a line must meet, checked for the whole file before anything is written.
LSTATUS CheckEntry(const RegFileKey& entry) {
    if (LSTATUS status = CheckKeyPath(entry.key.subKey); status != ERROR_SUCCESS)
        return status;
    for (const RegFileValue& value : entry.values) {
        // The length is in UTF-16 units, and a name of exactly the limit passes.
        if (value.name.size() > kMaxRegValueNameLength)
            return ERROR_INVALID_PARAMETER;
    }
    return ERROR_SUCCESS;
}

LSTATUS Apply(const RegFileKey& entry) {
    if (entry.remove) {
        // A removal line that names a root alone is refused with a status chosen here, which makes
        // the whole import fail.
        if (entry.key.subKey.empty())
            return ERROR_ACCESS_DENIED;
        LSTATUS status = RegDeleteTree(entry.key.root, entry.key.subKey);
        // A tree that is already gone counts as removed, so a file with removal lines can be
        // imported twice.
        return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
    }
    ScopedHKey key;
    // A bare [key] line asks for no right to set values. The key is created in either case, even
    // when the entry holds nothing but value removals.
    REGSAM access = entry.values.empty() ? KEY_READ : KEY_SET_VALUE;
    if (LSTATUS status = RegCreateKeyEx(entry.key.root, entry.key.subKey, 0, access, key.Receive());
        status != ERROR_SUCCESS)
        return status;
    for (const RegFileValue& value : entry.values) {
        LSTATUS status = value.remove
                             ? RegDeleteValue(key.Get(), value.name)
                             : RegSetValueEx(key.Get(), value.name, value.type, value.data.data(),
                                             static_cast<DWORD>(value.data.size()));
        // Removing a value that is not there is accepted, as for trees. Another failure stops the
        // entry at once and leaves the undoing to RunImport's transaction.
        if (status != ERROR_SUCCESS && !(value.remove && status == ERROR_FILE_NOT_FOUND))
            return status;
    }
    return ERROR_SUCCESS;
}

int RunImport(const Command& command, std::ostream& out, std::ostream& err) {
    // Binary mode keeps the bytes as they are, because DecodeRegFileText needs the byte order mark
    // and each byte of the UTF-16 units.
    std::ifstream stream(command.file, std::ios::binary);
    if (!stream)
        return Report(err,
                      {"ERROR: Cannot read " + command.file + ": " + std::strerror(errno) + "."});
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad())
        return Report(err, {"ERROR: Cannot read " + command.file + "."});
    // The whole file is checked before anything is written.
    RegFile file;
    std::string reason;
    if (!ParseRegFile(bytes, &file, &reason))
        return Report(err, {"ERROR: " + command.file + ", " + reason + "."});
    for (const RegFileKey& entry : file.keys) {
        if (LSTATUS status = CheckEntry(entry); status != ERROR_SUCCESS)
            return ReportImportFailure(err, entry, status);
    }
    // All or nothing: a failure part way (a key the caller may not write, a full disk) undoes
    // what the earlier lines did, a deleted tree included.
    RegistryTransaction transaction;
    if (LSTATUS status = transaction.status(); status != ERROR_SUCCESS)
        return Report(err, {Describe(status)});
    // File order matters: "[-A]" followed by "[A]" clears the key and builds it anew. A return
    // from inside this loop leaves Commit uncalled, and that is what gives up the earlier entries.
    for (const RegFileKey& entry : file.keys) {
        if (LSTATUS status = Apply(entry); status != ERROR_SUCCESS)
            return ReportImportFailure(err, entry, status);
    }
    if (LSTATUS status = transaction.Commit(); status != ERROR_SUCCESS)
        return Report(err, {Describe(status)});
    out << kSuccess << "\n";
    return 0;
}

}  // namespace

int RunCommand(const Command& command, std::ostream& out, std::ostream& err) {
    switch (command.operation) {
        case Operation::kHelp:
            out << UsageText();
            return 0;
        case Operation::kQuery:
            return Query(command, out).Run(err);
        case Operation::kAdd:
            return RunAdd(command, out, err);
        case Operation::kDelete:
            return RunDelete(command, out, err);
        case Operation::kExport:
            return RunExport(command, out, err);
        case Operation::kImport:
            return RunImport(command, out, err);
    }
    // Reached just by a value outside the enumerators, since each case above returns.
    return 1;
}

}  // namespace lumexo::reg_tool
