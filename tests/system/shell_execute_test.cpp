/*
 * Starts the test child through ShellExecuteEx, either directly or by way of a registered document
 * type, and checks what the child reported about itself. Tests that need an association or an
 * elevation policy write the registry keys first, then fill a ShellExecuteInfo, start it, wait for
 * the exit and read the report. The wait has to come before the read, because the child writes the
 * report while it runs and each start truncates the same file. Failure cases look at the last
 * error instead, and command templates are also expanded on their own without a process.
 */
#include "platform/system/shell_execute.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/base/guid.h"
#include "platform/base/text.h"
#include "platform/system/elevation_policy.h"
#include "platform/system/file_association.h"
#include "platform/system/last_error.h"
#include "tests/system/system_test_util.h"

namespace lumexo {
namespace {

using test::SystemTest;

// Runs a started child to its end and answers its exit code (STILL_ACTIVE when it failed).
DWORD WaitForExit(ShellExecuteInfo& info) {
    // Needs a process handle, so the caller must have set SEE_MASK_NOCLOSEPROCESS. A failed wait
    // gives STILL_ACTIVE, which differs from the exit codes the tests expect (0, 9 and 42), so it
    // cannot pass for a normal end.
    if (WaitForSingleObject(info.process, INFINITE) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    return GetExitCodeProcess(info.process, &code) ? code : STILL_ACTIVE;
}

// Adds registrations and documents on top of the profile and registry that SystemTest renews
// around each test, so helpers need no clean-up of their own.
class ShellExecuteTest : public SystemTest {
  protected:
    // Registers ".lxtest" as "LumexoTest.Document" with the verbs "open" and "print", both
    // starting the test child; the shell key's default value names `defaultVerb` when given.
    void RegisterDocumentType(std::u16string_view defaultVerb = u"") {
        // The path is put in quotes in both templates, so a blank in the build folder does not
        // split the program name.
        const std::u16string child = U16(test::ChildProgram());
        test::SetRegString(HKEY_CLASSES_ROOT, u".lxtest", u"", u"LumexoTest.Document");
        // The leading verb= word arrives as arg1 and shows which command ran. "open" has a bare
        // %*, which hands over the parameters as separate arguments; "print" has it in quotes,
        // which makes them a single argument.
        test::SetRegString(HKEY_CLASSES_ROOT, u"LumexoTest.Document\\shell\\open\\command", u"",
                           u"\"" + child + u"\" verb=open \"%1\" %*");
        test::SetRegString(HKEY_CLASSES_ROOT, u"LumexoTest.Document\\shell\\print\\command", u"",
                           u"\"" + child + u"\" verb=print \"%L\" \"%*\"");
        // Without this value a start with an empty verb uses "open".
        if (!defaultVerb.empty())
            test::SetRegString(HKEY_CLASSES_ROOT, u"LumexoTest.Document\\shell", u"", defaultVerb);
    }

    // Registers an elevation policy for `folder` and `name` under a new GUID subkey.
    void RegisterPolicy(std::u16string_view folder, std::u16string_view name, DWORD policy) {
        // A new GUID for each call lets several policies exist side by side, which the test with
        // an unrelated policy relies on.
        std::u16string key =
            std::u16string(kElevationPolicyPath) + u"\\" + Guid::Create().ToString();
        // The folder and the file name are separate values, and a program must match both for the
        // policy to count.
        test::SetRegString(HKEY_LOCAL_MACHINE, key, u"AppPath", folder);
        test::SetRegString(HKEY_LOCAL_MACHINE, key, u"AppName", name);
        test::SetRegDword(HKEY_LOCAL_MACHINE, key, u"Policy", policy);
    }

    // Creates the file as well as naming it. A document that does not exist fails with
    // ERROR_FILE_NOT_FOUND, so the association cases need a real file to get as far as the lookup.
    std::string Document(std::string_view name) {
        std::string path = m_profile.path() + "/" + std::string(name);
        test::WriteTestFile(path, "document", 0644);
        return path;
    }
};

// The parameter text has to arrive unchanged, as one single argument after the program name: argc
// is 2 whatever blanks and quotes it holds, and 1 when it is empty. In the last case $HOME, the
// backquotes and the pipe come through literally, which shows that no shell reads the text.
TEST_F(ShellExecuteTest, ProgramReceivesTheParameterTextAsItsCommandLine) {
    struct {
        const char* parameters;
        const char* argc;
    } kCases[] = {
        {"exit=42 -move \"C:\\a b\\x.xml\" \"/tmp/y z\"", "2"},
        {"", "1"},
        {"exit=0 'single' $HOME `echo no shell` ; | &", "2"},
    };
    for (const auto& c : kCases) {
        ShellExecuteInfo info;
        // Asks for the process handle to be left in info.process; WaitForExit has nothing to wait
        // on without it.
        info.mask = SEE_MASK_NOCLOSEPROCESS;
        info.file = U16(test::ChildProgram());
        info.parameters = U16(c.parameters);
        ASSERT_TRUE(ShellExecuteEx(&info)) << c.parameters << " error " << GetLastError();
        ASSERT_TRUE(info.process) << c.parameters;
        DWORD code = WaitForExit(info);
        auto report = test::ReadReport(ReportPath());
        EXPECT_EQ(report["commandline"], c.parameters);
        EXPECT_EQ(report["argc"], c.argc) << c.parameters;
        // The child splits its command line at white space and acts on the word exit=42; with no
        // exit word it ends with 0.
        EXPECT_EQ(code, std::string_view(c.parameters).starts_with("exit=42") ? 42u : 0u)
            << c.parameters;
    }
}

// The start succeeds, but the caller gets no handle and so has no way to wait for the child.
TEST_F(ShellExecuteTest, WithoutNoCloseProcessNoHandleIsKept) {
    ShellExecuteInfo info;
    info.file = U16(test::ChildProgram());
    info.parameters = u"exit=0";
    ASSERT_TRUE(ShellExecuteEx(&info));
    EXPECT_FALSE(info.process);
}

// A relative file is looked up in info.directory rather than in the test's own working folder, and
// the started program also runs in that directory.
TEST_F(ShellExecuteTest, WorkingFolderAndRelativeFile) {
    std::string folder = m_profile.path() + "/docs";
    // The folder has to exist first, since WriteTestFile creates files but no folders.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    RegisterDocumentType();
    test::WriteTestFile(folder + "/letter.lxtest", "document");
    ShellExecuteInfo info;
    info.mask = SEE_MASK_NOCLOSEPROCESS;
    info.file = u"letter.lxtest";
    info.directory = U16(folder);
    ASSERT_TRUE(ShellExecuteEx(&info)) << GetLastError();
    EXPECT_EQ(WaitForExit(info), 0u);
    auto report = test::ReadReport(ReportPath());
    EXPECT_EQ(report["cwd"], folder);
    // The template puts verb=open in arg1, so "%1" lands in arg2, and it is the full path although
    // the caller gave only a file name.
    EXPECT_EQ(report["arg2"], folder + "/letter.lxtest");
}

// Extension and verb are matched without regard to case: "my letter.LXTEST" finds the ".lxtest"
// key and "PRINT" finds the "print" verb.
TEST_F(ShellExecuteTest, DocumentStartsByItsAssociation) {
    RegisterDocumentType();
    std::string document = Document("my letter.LXTEST");
    // For "open" the parameters exit=3 "two words" become arg3 and arg4 with the quotes removed,
    // while for "print" the text exit=4 a b stays together as arg3.
    struct {
        const char16_t* verb;
        const char* parameters;
        std::vector<std::string> args;
    } kCases[] = {
        {u"", "", {"verb=open", document}},
        {u"open", "exit=3 \"two words\"", {"verb=open", document, "exit=3", "two words"}},
        {u"PRINT", "exit=4 a b", {"verb=print", document, "exit=4 a b"}},
    };
    for (const auto& c : kCases) {
        ShellExecuteInfo info;
        info.mask = SEE_MASK_NOCLOSEPROCESS;
        info.verb = c.verb;
        info.file = U16(document);
        info.parameters = U16(c.parameters);
        ASSERT_TRUE(ShellExecuteEx(&info)) << U8(c.verb) << " error " << GetLastError();
        WaitForExit(info);
        auto report = test::ReadReport(ReportPath());
        // argc also counts the program itself, so the second case with four arguments reports 5.
        // Checking it first catches surplus arguments that the loop below would not look at.
        ASSERT_EQ(report["argc"], std::to_string(c.args.size() + 1)) << U8(c.verb);
        for (size_t i = 0; i < c.args.size(); ++i)
            EXPECT_EQ(report["arg" + std::to_string(i + 1)], c.args[i]) << U8(c.verb) << " " << i;
    }
}

// Both verbs are registered and info.verb stays empty, so verb=print can only come from the shell
// key's default value.
TEST_F(ShellExecuteTest, ShellKeyNamesTheDefaultVerb) {
    RegisterDocumentType(u"print");
    ShellExecuteInfo info;
    info.mask = SEE_MASK_NOCLOSEPROCESS;
    info.file = U16(Document("report.lxtest"));
    ASSERT_TRUE(ShellExecuteEx(&info)) << GetLastError();
    WaitForExit(info);
    EXPECT_EQ(test::ReadReport(ReportPath())["arg1"], "verb=print");
}

TEST_F(ShellExecuteTest, FailuresUseTheOriginalErrorNumbers) {
    RegisterDocumentType();
    // This association is complete but names a program that does not exist, so the lookup succeeds
    // and the failure comes from starting the program.
    test::SetRegString(HKEY_CLASSES_ROOT, u".lxbroken", u"", u"LumexoTest.Broken");
    test::SetRegString(HKEY_CLASSES_ROOT, u"LumexoTest.Broken\\shell\\open\\command", u"",
                       u"\"" + U16(m_profile.path()) + u"/no-such-program\" \"%1\"");
    // A missing file and a missing folder on the way to it give different errors. The files made
    // by Document exist, so the three ERROR_NO_ASSOCIATION cases fail for want of a command and
    // not of a file.
    struct {
        const char* name;
        std::string file;
        const char16_t* verb;
        DWORD error;
    } kCases[] = {
        {"missing file", m_profile.path() + "/missing.lxtest", u"", ERROR_FILE_NOT_FOUND},
        {"missing folder", m_profile.path() + "/none/missing.lxtest", u"", ERROR_PATH_NOT_FOUND},
        {"unregistered extension", Document("notes.unknownext"), u"", ERROR_NO_ASSOCIATION},
        {"no extension", Document("README"), u"", ERROR_NO_ASSOCIATION},
        {"unknown verb", Document("a.lxtest"), u"edit", ERROR_NO_ASSOCIATION},
        {"associated program missing", Document("b.lxbroken"), u"", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : kCases) {
        ShellExecuteInfo info;
        info.mask = SEE_MASK_NOCLOSEPROCESS;
        info.file = U16(c.file);
        info.verb = c.verb;
        // Clears what the previous case left, so the number checked below must have been set by
        // this call.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(ShellExecuteEx(&info)) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_FALSE(info.process) << c.name;
    }
    // Here the program exists and only the working folder is missing, which has an error of its
    // own, apart from the ERROR_PATH_NOT_FOUND of a document in a missing folder.
    ShellExecuteInfo badFolder;
    badFolder.file = U16(test::ChildProgram());
    badFolder.directory = U16(m_profile.path() + "/none");
    EXPECT_FALSE(ShellExecuteEx(&badFolder));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(ShellExecuteTest, CommandTemplatesExpandPerArgument) {
    // A file name stays one argument even where %1 has no quotes, as "/d/a b.txt" shows. A bare %*
    // splits the parameters and honours their quotes, a quoted one keeps "one two" whole, and an
    // empty one adds no argument at all. Unknown %2 and the lone percent sign in 100% are kept as
    // text.
    struct {
        const char16_t* command;
        const char16_t* file;
        const char16_t* parameters;
        std::vector<std::u16string> expected;
    } kCases[] = {
        {u"\"/bin/x\" \"%1\" %*",
         u"/d/a b.txt",
         u"p \"q r\"",
         {u"/bin/x", u"/d/a b.txt", u"p", u"q r"}},
        {u"/bin/x %1", u"/d/a b.txt", u"", {u"/bin/x", u"/d/a b.txt"}},
        {u"/bin/x /i \"%L\" \"%*\"", u"/f", u"one two", {u"/bin/x", u"/i", u"/f", u"one two"}},
        {u"/bin/x --file=%1 %2 100%", u"/f", u"", {u"/bin/x", u"--file=/f", u"%2", u"100%"}},
        {u"/bin/x %*", u"/f", u"", {u"/bin/x"}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ExpandAssociationCommand(c.command, c.file, c.parameters), c.expected)
            << U8(c.command);
    }
}

// No policy is registered here, so the child must report exactly the level of the process that
// started it.
TEST_F(ShellExecuteTest, ChildInheritsTheCallersLevel) {
    struct {
        IntegrityLevel caller;
        const char* expected;
    } kCases[] = {
        {IntegrityLevel::kMedium, "medium"},
        {IntegrityLevel::kLow, "low"},
    };
    for (const auto& c : kCases) {
        test::SetIntegrity(c.caller);
        ShellExecuteInfo info;
        info.mask = SEE_MASK_NOCLOSEPROCESS;
        info.file = U16(test::ChildProgram());
        ASSERT_TRUE(ShellExecuteEx(&info));
        WaitForExit(info);
        EXPECT_EQ(test::ReadReport(ReportPath())["integrity"], c.expected) << c.expected;
    }
}

// A low caller gets a medium child only if folder, name and policy 3 all match. A trailing slash
// or "/." still names the same folder, whereas other spellings of case do not match. In the
// remaining cases the child keeps the caller's level.
TEST_F(ShellExecuteTest, ElevationPolicyRaisesOnlyAListedProgramWithPolicy3) {
    const std::string program = test::ChildProgram();
    // Splits at the last slash into the two values a policy holds: "/b/child" would give "/b" and
    // "child".
    const std::u16string folder = U16(program.substr(0, program.rfind('/')));
    const std::u16string name = U16(program.substr(program.rfind('/') + 1));
    struct {
        const char* name;
        std::u16string appPath;
        std::u16string appName;
        DWORD policy;
        IntegrityLevel caller;
        const char* expected;
    } kCases[] = {
        {"policy 3", folder, name, 3, IntegrityLevel::kLow, "medium"},
        {"trailing slash", folder + u"/", name, 3, IntegrityLevel::kLow, "medium"},
        {"a dot in the listed folder", folder + u"/.", name, 3, IntegrityLevel::kLow, "medium"},
        // File names are case-sensitive here: another spelling names another program.
        {"other case of the folder", FoldCase(folder), name, 3, IntegrityLevel::kLow, "low"},
        {"other case of the name", folder, FoldCase(name), 3, IntegrityLevel::kLow, "low"},
        {"policy 2 (prompt)", folder, name, 2, IntegrityLevel::kLow, "low"},
        {"policy 0", folder, name, 0, IntegrityLevel::kLow, "low"},
        {"other folder", u"/opt/elsewhere", name, 3, IntegrityLevel::kLow, "low"},
        {"other name", folder, u"LumexoHelper.exe", 3, IntegrityLevel::kLow, "low"},
        {"medium caller stays medium", folder, name, 2, IntegrityLevel::kMedium, "medium"},
    };
    for (const auto& c : kCases) {
        ::unsetenv(kEnvIntegrity);
        // A policy 3 left over from an earlier case would raise the later ones that expect "low".
        // On the first round the key does not exist yet, hence the accepted ERROR_FILE_NOT_FOUND.
        LSTATUS cleared = RegDeleteTree(HKEY_LOCAL_MACHINE, kElevationPolicyPath);
        ASSERT_TRUE(cleared == ERROR_SUCCESS || cleared == ERROR_FILE_NOT_FOUND) << c.name;
        RegisterPolicy(c.appPath, c.appName, c.policy);
        // An unrelated policy next to it changes nothing.
        RegisterPolicy(u"/usr/bin", u"true", 3);
        // Set only after the policies are written; the loop drops the variable again at its start,
        // so no case prepares the registry at the level of the one before.
        test::SetIntegrity(c.caller);
        ShellExecuteInfo info;
        info.mask = SEE_MASK_NOCLOSEPROCESS;
        info.file = U16(program);
        // An exit code other than 0 shows that parameters and process handle work the same whether
        // or not the child was raised.
        info.parameters = u"exit=9";
        ASSERT_TRUE(ShellExecuteEx(&info)) << c.name;
        EXPECT_EQ(WaitForExit(info), 9u) << c.name;
        EXPECT_EQ(test::ReadReport(ReportPath())["integrity"], c.expected) << c.name;
    }
}

// The policy lists the program behind the association, not the document or its folder, and still
// lifts the child of a low caller to medium.
TEST_F(ShellExecuteTest, ElevationPolicyAppliesToTheAssociatedProgram) {
    RegisterDocumentType();
    const std::string program = test::ChildProgram();
    RegisterPolicy(U16(program.substr(0, program.rfind('/'))),
                   U16(program.substr(program.rfind('/') + 1)), 3);
    std::string document = Document("doc.lxtest");
    test::SetIntegrity(IntegrityLevel::kLow);
    ShellExecuteInfo info;
    info.mask = SEE_MASK_NOCLOSEPROCESS;
    info.file = U16(document);
    ASSERT_TRUE(ShellExecuteEx(&info)) << GetLastError();
    WaitForExit(info);
    EXPECT_EQ(test::ReadReport(ReportPath())["integrity"], "medium");
}

}  // namespace
}  // namespace lumexo
