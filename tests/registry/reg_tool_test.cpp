#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/registry/registry_test_util.h"
#include "tests/support/child_process.h"

namespace lumexo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class RegToolTest : public RegistryTest {
  protected:
    void SetValue(HKEY key, std::u16string_view name, DWORD type, const Bytes& data) {
        ASSERT_EQ(RegSetValueEx(key, name, type, data.data(), static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }
    // A small tree with every type.
    void MakeSample() {
        ScopedHKey key(Create(u"Software\\Sample"));
        SetValue(key.Get(), u"", REG_SZ, RegStringBytes(u"default text"));
        SetValue(key.Get(), u"Text", REG_SZ, RegStringBytes(u"a \"quoted\" C:\\path"));
        SetValue(key.Get(), u"Expand", REG_EXPAND_SZ, RegStringBytes(u"%TEMP%\\x"));
        SetValue(key.Get(), u"List", REG_MULTI_SZ, RegMultiStringBytes({u"one", u"two"}));
        SetValue(key.Get(), u"Number", REG_DWORD, RegDwordBytes(31));
        SetValue(key.Get(), u"Blob", REG_BINARY, Bytes{0x00, 0xAB, 0x10});
        SetValue(key.Get(), u"Nothing", REG_NONE, Bytes{});
        ScopedHKey sub(Create(u"Software\\Sample\\Child"));
        SetValue(sub.Get(), u"Inner", REG_DWORD, RegDwordBytes(0xFFFFFFFF));
        ScopedHKey deeper(Create(u"Software\\Sample\\Child\\Grandchild"));
        ScopedHKey other(Create(u"Software\\Sample\\Another"));
    }
    std::string ProfileFile(const char* name) { return m_profile.path() + "/" + name; }
};

TEST_F(RegToolTest, QueryPrintsTheKeyAndItsValuesLikeTheWindowsTool) {
    MakeSample();
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        std::string expected;
    } kCases[] = {
        {"key",
         {"query", "hkcu\\SOFTWARE\\sample"},
         "\n"
         "HKEY_CURRENT_USER\\Software\\Sample\n"
         "    (Default)    REG_SZ    default text\n"
         "    Blob    REG_BINARY    00AB10\n"
         "    Expand    REG_EXPAND_SZ    %TEMP%\\x\n"
         "    List    REG_MULTI_SZ    one\\0two\n"
         "    Nothing    REG_NONE    \n"
         "    Number    REG_DWORD    0x1f\n"
         "    Text    REG_SZ    a \"quoted\" C:\\path\n"
         "\n"
         "HKEY_CURRENT_USER\\Software\\Sample\\Another\n"
         "HKEY_CURRENT_USER\\Software\\Sample\\Child\n"},
        {"one value, asked in another case",
         {"query", "HKEY_CURRENT_USER\\Software\\Sample", "/v", "number"},
         "\n"
         "HKEY_CURRENT_USER\\Software\\Sample\n"
         "    Number    REG_DWORD    0x1f\n"
         "\n"},
        {"default value",
         {"query", "HKCU\\Software\\Sample", "/ve"},
         "\n"
         "HKEY_CURRENT_USER\\Software\\Sample\n"
         "    (Default)    REG_SZ    default text\n"
         "\n"},
        {"subtree",
         {"query", "HKCU\\Software\\Sample\\Child", "/s"},
         "\n"
         "HKEY_CURRENT_USER\\Software\\Sample\\Child\n"
         "    Inner    REG_DWORD    0xffffffff\n"
         "\n"
         "HKEY_CURRENT_USER\\Software\\Sample\\Child\\Grandchild\n"
         "\n"
         "End of search: 3 match(es) found.\n"},
        {"one value in a subtree",
         {"query", "HKCU\\Software\\Sample", "/v", "Inner", "/s"},
         "\n"
         "HKEY_CURRENT_USER\\Software\\Sample\\Child\n"
         "    Inner    REG_DWORD    0xffffffff\n"
         "\n"
         "End of search: 1 match(es) found.\n"},
    };
    for (const auto& c : kCases) {
        ProgramResult result = RunReg(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.label << ": " << result.errors;
        EXPECT_EQ(result.output, c.expected) << c.label;
        EXPECT_EQ(result.errors, "") << c.label;
    }
}

TEST_F(RegToolTest, AddReadsTheDataOfEachType) {
    const struct {
        const char* label;
        std::vector<std::string> options;
        DWORD type;
        Bytes data;
    } kCases[] = {
        {"text without /t", {"/d", "hello"}, REG_SZ, RegStringBytes(u"hello")},
        {"no data", {}, REG_SZ, RegStringBytes(u"")},
        {"utf-8 text", {"/d", "Grüße"}, REG_SZ, RegStringBytes(u"Grüße")},
        {"expandable",
         {"/t", "REG_EXPAND_SZ", "/d", "%TEMP%"},
         REG_EXPAND_SZ,
         RegStringBytes(u"%TEMP%")},
        {"list",
         {"/t", "reg_multi_sz", "/d", "a\\0bc\\0d"},
         REG_MULTI_SZ,
         RegMultiStringBytes({u"a", u"bc", u"d"})},
        {"empty list", {"/t", "REG_MULTI_SZ", "/d", ""}, REG_MULTI_SZ, RegMultiStringBytes({})},
        {"decimal dword",
         {"/t", "REG_DWORD", "/d", "4294967295"},
         REG_DWORD,
         RegDwordBytes(0xFFFFFFFF)},
        {"hex dword", {"/t", "REG_DWORD", "/d", "0x1F"}, REG_DWORD, RegDwordBytes(31)},
        {"binary", {"/t", "REG_BINARY", "/d", "00ff1A"}, REG_BINARY, Bytes{0x00, 0xFF, 0x1A}},
        {"none", {"/t", "REG_NONE"}, REG_NONE, Bytes{}},
    };
    int index = 0;
    for (const auto& c : kCases) {
        std::string name = "V" + std::to_string(++index);
        std::vector<std::string> arguments = {"add", "HKCU\\Software\\Added", "/v", name};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ProgramResult result = RunReg(arguments);
        ASSERT_EQ(result.exitCode, 0) << c.label << ": " << result.errors;
        EXPECT_EQ(result.output, "The operation completed successfully.\n") << c.label;
        ScopedHKey key;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Added", KEY_READ, key.Receive()),
                  ERROR_SUCCESS);
        DWORD type = 0;
        EXPECT_EQ(QueryBytes(key.Get(), U16(name), &type), c.data) << c.label;
        EXPECT_EQ(type, c.type) << c.label;
    }
}

TEST_F(RegToolTest, MistakesExitWithOneAndSayWhy) {
    {
        ScopedHKey key(Create(u"Software\\Existing"));
        ASSERT_EQ(SetString(key.Get(), u"V", u"old"), ERROR_SUCCESS);
    }
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        std::string message;  // a part of standard error
    } kCases[] = {
        {"no operation", {}, "ERROR: Missing operation"},
        {"unknown operation", {"copy", "HKCU\\X"}, "ERROR: Invalid operation \"copy\""},
        {"unknown root", {"query", "HKXX\\Software"}, "ERROR: Invalid key name \"HKXX\\Software\""},
        {"root glued to a name", {"query", "HKCUSoftware"}, "ERROR: Invalid key name"},
        {"missing key", {"query"}, "ERROR: query needs one key name"},
        {"switch without its value", {"add", "HKCU\\X", "/v"}, "ERROR: The switch /v needs"},
        {"two value choices", {"query", "HKCU\\X", "/v", "a", "/ve"}, "ERROR: Use only one"},
        {"switch of another operation", {"query", "HKCU\\X", "/f"}, "ERROR: Invalid switch /f"},
        {"unknown type",
         {"add", "HKCU\\X", "/v", "a", "/t", "REG_QWORD"},
         "ERROR: Invalid type \"REG_QWORD\""},
        {"dword out of range",
         {"add", "HKCU\\X", "/v", "a", "/t", "REG_DWORD", "/d", "4294967296"},
         "ERROR: Invalid REG_DWORD data"},
        {"dword not a number",
         {"add", "HKCU\\X", "/v", "a", "/t", "REG_DWORD", "/d", "12ab"},
         "ERROR: Invalid REG_DWORD data"},
        {"odd hex digits",
         {"add", "HKCU\\X", "/v", "a", "/t", "REG_BINARY", "/d", "abc"},
         "ERROR: Invalid hexadecimal data"},
        {"empty list item",
         {"add", "HKCU\\X", "/v", "a", "/t", "REG_MULTI_SZ", "/d", "a\\0\\0b"},
         "ERROR: A REG_MULTI_SZ item may not be empty"},
        {"overwrite without /f",
         {"add", "HKCU\\Software\\Existing", "/v", "v", "/d", "new"},
         "Pass /f to overwrite it."},
        {"delete without /f", {"delete", "HKCU\\Software\\Existing"}, "Pass /f to delete"},
        {"missing key",
         {"query", "HKCU\\Software\\Nowhere"},
         "ERROR: The system was unable to find the specified registry key or value."},
        {"missing value",
         {"delete", "HKCU\\Software\\Existing", "/v", "Nope", "/f"},
         "ERROR: The system was unable to find"},
        {"delete a root", {"delete", "HKLM", "/f"}, "ERROR: A root key cannot be deleted."},
        {"bad key path", {"add", "HKCU\\Software\\\\Twice"}, "ERROR: Invalid key name"},
        {"import of a missing file",
         {"import", "/nonexistent/file.reg"},
         "ERROR: Cannot read /nonexistent/file.reg"},
    };
    for (const auto& c : kCases) {
        ProgramResult result = RunReg(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.label;
        EXPECT_NE(result.errors.find(c.message), std::string::npos)
            << c.label << ": standard error was: " << result.errors;
    }
    ScopedHKey key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Existing", KEY_READ, key.Receive()),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key.Get(), u"V"), u"old") << "nothing was overwritten";

    ProgramResult usage = RunReg({"/?"});
    EXPECT_EQ(usage.exitCode, 0);
    EXPECT_NE(usage.output.find("lumexo-reg delete KEY"), std::string::npos);
}

TEST_F(RegToolTest, ForcedOverwriteAndDeletion) {
    MakeSample();
    const struct {
        const char* label;
        std::vector<std::string> arguments;
    } kSteps[] = {
        {"overwrite", {"add", "HKCU\\Software\\Sample", "/v", "TEXT", "/d", "new", "/f"}},
        {"delete a value", {"delete", "HKCU\\Software\\Sample", "/v", "Number", "/f"}},
        {"delete the default value", {"delete", "HKCU\\Software\\Sample", "/ve", "/f"}},
        {"delete every value of a key", {"delete", "HKCU\\Software\\Sample\\Child", "/va", "/f"}},
        {"delete a key with its subtree", {"delete", "HKCU\\Software\\Sample\\Another", "/f"}},
    };
    for (const auto& step : kSteps) {
        ProgramResult result = RunReg(step.arguments);
        ASSERT_EQ(result.exitCode, 0) << step.label << ": " << result.errors;
    }
    ScopedHKey key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Sample", KEY_READ, key.Receive()),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key.Get(), u"Text"), u"new");
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key.Get(), u"Number", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(key.Get(), u"", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(key.Get(), u"Blob", nullptr, nullptr, &size), ERROR_SUCCESS);
    ScopedHKey child;
    ASSERT_EQ(RegOpenKeyEx(key.Get(), u"Child", KEY_READ, child.Receive()), ERROR_SUCCESS);
    std::u16string name;
    EXPECT_EQ(RegEnumValue(child.Get(), 0, &name, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumKeyEx(child.Get(), 0, &name), ERROR_SUCCESS) << "/va keeps subkeys";
    EXPECT_EQ(RegOpenKeyEx(key.Get(), u"Another", KEY_READ, child.Receive()), ERROR_FILE_NOT_FOUND);
}

// Every key below `path` with every value, as comparable text.
std::string Snapshot(HKEY root, const std::u16string& path) {
    ScopedHKey key;
    if (RegOpenKeyEx(root, path, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return "<missing " + U8(path) + ">";
    std::string text = "[" + U8(RegKeyPath(key.Get())) + "]\n";
    std::u16string name;
    for (DWORD i = 0; RegEnumValue(key.Get(), i, &name, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i) {
        DWORD type = 0;
        Bytes data = QueryBytes(key.Get(), name, &type);
        text += U8(name) + " type " + std::to_string(type) + ":";
        for (std::uint8_t byte : data)
            text += " " + std::to_string(byte);
        text += "\n";
    }
    for (DWORD i = 0; RegEnumKeyEx(key.Get(), i, &name) == ERROR_SUCCESS; ++i)
        text += Snapshot(root, path + u"\\" + name);
    return text;
}

TEST_F(RegToolTest, ExportDeleteImportRestoresEveryKeyAndValue) {
    MakeSample();
    {
        // Data that the quoted string form cannot carry must survive as well.
        ScopedHKey key(Create(u"Software\\Sample\\Odd"));
        SetValue(key.Get(), u"Line\"Break\\", REG_SZ, RegStringBytes(u"two\r\nlines"));
        SetValue(key.Get(), u"Unterminated", REG_SZ, Bytes{'a', 0, 'b', 0});
        SetValue(key.Get(), u"ShortDword", REG_DWORD, Bytes{1, 2});
        SetValue(key.Get(), u"Qword", 11, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
        Bytes large(300);
        for (std::size_t i = 0; i < large.size(); ++i)
            large[i] = static_cast<std::uint8_t>(i * 7);
        SetValue(key.Get(), u"Large", REG_BINARY, large);
        SetValue(key.Get(), u"Ünïcödé", REG_SZ, RegStringBytes(u"日本語"));
    }
    const std::string before = Snapshot(HKEY_CURRENT_USER, u"Software\\Sample");
    const std::string file = ProfileFile("sample.reg");

    ProgramResult exported = RunReg({"export", "HKCU\\software\\sample", file});
    ASSERT_EQ(exported.exitCode, 0) << exported.errors;
    std::ifstream stream(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE"
                                              "W\0",
                                              4))
        << "UTF-16LE with its mark";

    EXPECT_EQ(RunReg({"export", "HKCU\\Software\\Sample", file}).exitCode, 1)
        << "an existing file is kept without /y";
    EXPECT_EQ(RunReg({"export", "HKCU\\Software\\Sample", file, "/y"}).exitCode, 0);

    ASSERT_EQ(RunReg({"delete", "HKCU\\Software\\Sample", "/f"}).exitCode, 0);
    ASSERT_EQ(Snapshot(HKEY_CURRENT_USER, u"Software\\Sample"), "<missing Software\\Sample>");

    ProgramResult imported = RunReg({"import", file});
    ASSERT_EQ(imported.exitCode, 0) << imported.errors;
    EXPECT_EQ(Snapshot(HKEY_CURRENT_USER, u"Software\\Sample"), before);
}

TEST_F(RegToolTest, ImportReadsUtf8AndAppliesDeletions) {
    {
        ScopedHKey key(Create(u"Software\\Target\\Old"));
        ASSERT_EQ(SetString(key.Get(), u"Stale", u"x"), ERROR_SUCCESS);
        ScopedHKey target(Create(u"Software\\Target"));
        ASSERT_EQ(SetString(target.Get(), u"Drop", u"x"), ERROR_SUCCESS);
    }
    const std::string file = ProfileFile("utf8.reg");
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n"
                                             "\n"
                                             "; a comment\n"
                                             "[HKCU\\Software\\Target]\n"
                                             "\"Grüße\"=\"voilà\"\n"
                                             "\"Drop\"=-\n"
                                             "\"Long\"=hex:01,02,\\\n"
                                             "  03,04\n"
                                             "[-HKEY_CURRENT_USER\\Software\\Target\\Old]\n";
    ProgramResult result = RunReg({"import", file});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    ScopedHKey key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Target", KEY_READ, key.Receive()),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key.Get(), u"grüße"), u"voilà");
    DWORD type = 0;
    EXPECT_EQ(QueryBytes(key.Get(), u"Long", &type), (Bytes{1, 2, 3, 4}));
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key.Get(), u"Drop", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    ScopedHKey old;
    EXPECT_EQ(RegOpenKeyEx(key.Get(), u"Old", KEY_READ, old.Receive()), ERROR_FILE_NOT_FOUND);

    // A broken file changes nothing, not even its valid first part.
    std::ofstream(file, std::ios::binary) << "Windows Registry Editor Version 5.00\n"
                                             "[HKCU\\Software\\Partial]\n"
                                             "\"A\"=dword:1\n"
                                             "\"B\"=dword:nothex\n";
    result = RunReg({"import", file});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errors.find("line 4"), std::string::npos) << result.errors;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Partial", KEY_READ, old.Receive()),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegToolTest, ALowIntegrityToolWritesOnlyBelowTheWritableKey) {
    MakeSample();
    const std::map<std::string, std::string> low = {{"LUMEXO_INTEGRITY", "low"}};
    const std::string writable = "HKCU\\Software\\Microsoft\\Internet Explorer\\LowRegistry";
    const std::string file = ProfileFile("outside.reg");
    std::ofstream(file) << "Windows Registry Editor Version 5.00\n"
                           "[HKEY_CURRENT_USER\\Software\\Sample]\n"
                           "\"FromLow\"=\"x\"\n";
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        int exitCode;
    } kCases[] = {
        {"add outside", {"add", "HKCU\\Software\\Sample", "/v", "FromLow", "/d", "x"}, 1},
        {"create outside", {"add", "HKCU\\Software\\FromLow"}, 1},
        {"delete outside", {"delete", "HKCU\\Software\\Sample", "/f"}, 1},
        {"delete value outside", {"delete", "HKCU\\Software\\Sample", "/v", "Text", "/f"}, 1},
        {"import outside", {"import", file}, 1},
        {"add below", {"add", writable + "\\Product", "/v", "FromLow", "/d", "x"}, 0},
        {"read outside", {"query", "HKCU\\Software\\Sample", "/v", "Text"}, 0},
    };
    for (const auto& c : kCases) {
        ProgramResult result = RunReg(c.arguments, low);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.label << ": " << result.errors;
        if (c.exitCode != 0) {
            EXPECT_NE(result.errors.find("Access is denied"), std::string::npos)
                << c.label << ": " << result.errors;
        }
    }
    ScopedHKey key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Sample", KEY_READ, key.Receive()),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key.Get(), u"FromLow", nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(key.Get(), u"Text", nullptr, nullptr, &size), ERROR_SUCCESS);
}

TEST_F(RegToolTest, ADamagedDatabaseIsReportedInWords) {
    const std::string path = ProfileFile("registry.db");
    std::ofstream(path, std::ios::binary) << std::string(4096, 'x');
    ProgramResult result = RunReg({"query", "HKCU\\Software"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "ERROR: The registry database " + path +
                                 " cannot be used: file is not a database.\n");
}

// A tree at the registry's depth limit exports and imports back: the walk keeps no call stack
// per level.
TEST_F(RegToolTest, ATreeAtTheDepthLimitExportsAndImportsBack) {
    std::u16string path = u"Software\\Deep";
    for (int level = 2; level < 512; ++level)
        path += u"\\d";
    {
        ScopedHKey key(Create(path));
        ASSERT_EQ(SetString(key.Get(), u"Bottom", u"reached"), ERROR_SUCCESS);
    }
    const std::string before = Snapshot(HKEY_CURRENT_USER, u"Software\\Deep");
    const std::string file = ProfileFile("deep.reg");
    ProgramResult exported = RunReg({"export", "HKCU\\Software\\Deep", file});
    ASSERT_EQ(exported.exitCode, 0) << exported.errors;
    ProgramResult queried = RunReg({"query", "HKCU\\Software\\Deep", "/s", "/v", "Bottom"});
    EXPECT_EQ(queried.exitCode, 0) << queried.errors;
    EXPECT_NE(queried.output.find("1 match(es) found"), std::string::npos) << queried.output;
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Deep"), ERROR_SUCCESS);
    ProgramResult imported = RunReg({"import", file});
    ASSERT_EQ(imported.exitCode, 0) << imported.errors;
    EXPECT_EQ(Snapshot(HKEY_CURRENT_USER, u"Software\\Deep"), before);
}

// An import that fails while it is applied (a name too long, a key the caller may not write)
// leaves the registry as it found it: a deletion earlier in the file is not kept.
TEST_F(RegToolTest, AnImportThatFailsPartWayChangesNothing) {
    const std::string writable =
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\"
        "LowRegistry";
    const std::string tooLong(256, 'n');
    const struct {
        const char* label;
        std::string body;
        std::map<std::string, std::string> environment;
    } kCases[] = {
        {"a key name too long",
         "[-HKEY_CURRENT_USER\\Software\\Keep]\n"
         "[HKEY_CURRENT_USER\\Software\\New]\n\"A\"=\"1\"\n"
         "[HKEY_CURRENT_USER\\Software\\" +
             tooLong + "]\n",
         {}},
        {"a value name too long",
         "[HKEY_CURRENT_USER\\Software\\Keep]\n\"Value\"=-\n"
         "[HKEY_CURRENT_USER\\Software\\Keep\\Child]\n\"" +
             std::string(16384, 'v') + "\"=\"x\"\n",
         {}},
        {"a key the low integrity level may not write",
         "[-" + writable +
             "\\Keep]\n"
             "[HKEY_CURRENT_USER\\Software\\Outside]\n\"A\"=\"1\"\n",
         {{"LUMEXO_INTEGRITY", "low"}}},
    };
    for (const auto& c : kCases) {
        for (std::u16string path : {std::u16string(u"Software\\Keep\\Child"),
                                    U16(writable.substr(18)) + u"\\Keep\\Child"}) {
            ScopedHKey key(Create(path));
            ASSERT_EQ(SetString(key.Get(), u"Value", u"kept"), ERROR_SUCCESS);
            ScopedHKey parent(Create(path.substr(0, path.rfind(u'\\'))));
            ASSERT_EQ(SetString(parent.Get(), u"Value", u"kept"), ERROR_SUCCESS);
        }
        const std::string before = Snapshot(HKEY_CURRENT_USER, u"Software");
        const std::string file = ProfileFile("partial.reg");
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << "Windows Registry Editor Version 5.00\n\n"
            << c.body;
        ProgramResult result = RunReg({"import", file}, c.environment);
        EXPECT_EQ(result.exitCode, 1) << c.label;
        EXPECT_EQ(Snapshot(HKEY_CURRENT_USER, u"Software"), before) << c.label;
    }
}

// Names holding a line break or another control character export in a form the import reads
// back exactly; files of the older form still read as before.
TEST_F(RegToolTest, NamesWithLineBreaksSurviveExportAndImport) {
    {
        ScopedHKey key(Create(u"Software\\Odd\\Line\nBreak"));
        ASSERT_EQ(SetString(key.Get(), u"Value\r\nName", u"x"), ERROR_SUCCESS);
        ASSERT_EQ(SetString(key.Get(), u"Tab\tand \\ \"quote\"", u"y"), ERROR_SUCCESS);
        ScopedHKey plain(Create(u"Software\\Odd\\Plain [1]"));
        ASSERT_EQ(SetString(plain.Get(), u"", u"default"), ERROR_SUCCESS);
    }
    const std::string before = Snapshot(HKEY_CURRENT_USER, u"Software\\Odd");
    const std::string file = ProfileFile("odd.reg");
    ProgramResult exported = RunReg({"export", "HKCU\\Software\\Odd", file});
    ASSERT_EQ(exported.exitCode, 0) << exported.errors;
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Odd"), ERROR_SUCCESS);
    ProgramResult imported = RunReg({"import", file});
    ASSERT_EQ(imported.exitCode, 0) << imported.errors;
    EXPECT_EQ(Snapshot(HKEY_CURRENT_USER, u"Software\\Odd"), before);

    // An old file with a backslash before "n" in a name keeps reading it as two characters.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "Windows Registry Editor Version 5.00\n"
           "[HKEY_CURRENT_USER\\Software\\Old]\n\"C:\\new\"=\"kept\"\n";
    ASSERT_EQ(RunReg({"import", file}).exitCode, 0);
    ScopedHKey old;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Old", KEY_READ, old.Receive()),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryString(old.Get(), u"C:\\new"), u"kept");
}

// At low integrity the export file goes only where the file helpers let a low process write.
TEST_F(RegToolTest, ALowIntegrityExportWritesOnlyInsideTheLowFolders) {
    MakeSample();
    const std::map<std::string, std::string> low = {{"LUMEXO_INTEGRITY", "low"}};
    ASSERT_TRUE(std::filesystem::create_directories(m_profile.path() + "/Temp/Low"));
    const std::string outside = ProfileFile("outside.reg");
    ProgramResult refused = RunReg({"export", "HKCU\\Software\\Sample", outside}, low);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find("Access is denied"), std::string::npos) << refused.errors;
    EXPECT_FALSE(std::filesystem::exists(outside));
    const std::string inside = ProfileFile("Temp/Low/inside.reg");
    ProgramResult written = RunReg({"export", "HKCU\\Software\\Sample", inside}, low);
    EXPECT_EQ(written.exitCode, 0) << written.errors;
    EXPECT_TRUE(std::filesystem::exists(inside));
}

}  // namespace
}  // namespace lumexo::test
