// lumexo-regsvr end to end: the real program on real test modules and the real registry.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/text.h"
#include "platform/system/create_process.h"
#include "tests/system/system_test_util.h"

namespace lumexo {
namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs lumexo-regsvr with `arguments`, collecting its output in a file of the profile.
RunResult RunRegsvr(const std::string& outputPath, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {test::BinDirectory() + "/lumexo-regsvr"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    RunResult result;
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), ::environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.output = test::ReadTestFile(outputPath);
    return result;
}

class RegsvrTest : public test::SystemTest {
  protected:
    RunResult Run(const std::vector<std::string>& arguments) {
        return RunRegsvr(m_profile.path() + "/regsvr-output.txt", arguments);
    }

    // Whether the test module's registration value is present.
    bool IsRegistered() {
        RegistryReset();
        ScopedHKey key;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\LumexoTest\\RegSvr", KEY_QUERY_VALUE,
                         key.Receive()) != ERROR_SUCCESS)
            return false;
        DWORD value = 0;
        DWORD size = sizeof(value);
        return RegQueryValueEx(key.Get(), u"Registered", nullptr, &value, &size) == ERROR_SUCCESS &&
               value == 1;
    }
};

TEST_F(RegsvrTest, RegistersAndUnregisters) {
    const std::string module = test::TestModulePath("SystemTestRegServer.dll");
    RunResult registered = Run({module});
    EXPECT_EQ(registered.exitCode, 0) << registered.output;
    EXPECT_NE(registered.output.find("DllRegisterServer"), std::string::npos) << registered.output;
    EXPECT_NE(registered.output.find(module), std::string::npos) << registered.output;
    EXPECT_NE(registered.output.find("succeeded"), std::string::npos) << registered.output;
    EXPECT_TRUE(IsRegistered());

    RunResult unregistered = Run({"/u", "/s", module});
    EXPECT_EQ(unregistered.exitCode, 0) << unregistered.output;
    EXPECT_EQ(unregistered.output, "") << "silent";
    EXPECT_FALSE(IsRegistered());
}

TEST_F(RegsvrTest, FailuresHaveTheirExitCodes) {
    const std::string module = test::TestModulePath("SystemTestRegServer.dll");
    const std::string plain = test::TestModulePath("SystemTestPlain.dll");
    const std::string missing = m_profile.path() + "/Missing.dll";
    struct {
        const char* label;
        std::vector<std::string> arguments;
        bool failingModule;
        int exitCode;
        const char* says;  // expected in the message; null: no output
    } kCases[] = {
        {"no module", {}, false, 1, "usage"},
        {"unknown option", {"/x", module}, false, 1, "usage"},
        {"two modules", {module, plain}, false, 1, "usage"},
        {"module missing", {missing}, false, 3, "Missing.dll"},
        {"module missing, silent", {"/s", missing}, false, 3, nullptr},
        {"entry point missing", {plain}, false, 4, "DllRegisterServer"},
        {"unregister entry missing", {"-U", plain}, false, 4, "DllUnregisterServer"},
        {"call fails", {module}, true, 5, "0x80004005"},
        {"call fails, silent", {"/S", module}, true, 5, nullptr},
    };
    for (const auto& c : kCases) {
        if (c.failingModule)
            ::setenv("LUMEXO_TEST_REGSVR_FAIL", "1", 1);
        else
            ::unsetenv("LUMEXO_TEST_REGSVR_FAIL");
        RunResult result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.label << ": " << result.output;
        if (c.says) {
            EXPECT_NE(result.output.find(c.says), std::string::npos)
                << c.label << ": " << result.output;
        } else {
            EXPECT_EQ(result.output, "") << c.label;
        }
    }
    ::unsetenv("LUMEXO_TEST_REGSVR_FAIL");
    EXPECT_FALSE(IsRegistered());
}

}  // namespace
}  // namespace lumexo
