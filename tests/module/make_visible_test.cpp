// The registration step that makes the toolbar visible: the browser program started as the
// local server of the browser's automation class shows the band and quits.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "module/make_visible.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_profile.h"
#include "toolband/product/product_ids.h"

namespace lumexo::test {
namespace {

void RegisterBrowserLocalServer(const std::string& program) {
    ScopedHKey key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT,
                             u"CLSID\\" + CLSID_InternetExplorer.ToString() + u"\\LocalServer32",
                             REG_OPTION_NON_VOLATILE, KEY_WRITE, key.Receive()),
              ERROR_SUCCESS);
    auto bytes = RegStringBytes(U16(program));
    ASSERT_EQ(RegSetValueEx(key.Get(), u"", REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
}

TEST(MakeVisibleTest, TheRegisteredBrowserShowsTheBandByItsClsid) {
    TempProfile profile;
    // The module in a folder of its own, registered as setup registers it.
    std::string folder = profile.path() + "/Lumexo";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(BinDirectory() + "/Lumexo.dll", folder + "/Lumexo.dll");
    ProgramResult registration = RunProgram("lumexo-regsvr", {"/s", folder + "/Lumexo.dll"},
                                            {{"LUMEXO_HOME", profile.path()}});
    ASSERT_EQ(registration.exitCode, 0) << registration.errors;

    // No browser installed: the step fails, quietly.
    EXPECT_FALSE(MakeToolbarVisible(CLSID_IEHook));

    RegisterBrowserLocalServer(BinDirectory() + "/lumexo-browser");
    EXPECT_TRUE(MakeToolbarVisible(CLSID_IEHook));
    // A CLSID no registered toolbar has is not shown.
    EXPECT_FALSE(MakeToolbarVisible(CLSID_InternetExplorer));

    // A registered program that is no browser fails the step too.
    RegisterBrowserLocalServer("/bin/false");
    EXPECT_FALSE(MakeToolbarVisible(CLSID_IEHook));
}

// The children of this process that still run (zombies, ended but not yet collected, do not
// count).
std::vector<pid_t> RunningChildren() {
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return children;
    while (dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file("/proc/" + name + "/stat");
        std::string stat((std::istreambuf_iterator<char>(file)), {});
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ")".
        std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && state != 'Z')
            children.push_back(std::stoi(name));
    }
    ::closedir(proc);
    return children;
}

// A browser that never shows the band nor quits: registration gives up on it at the bound and
// ends it, so it does not live on holding registration's output streams open.
TEST(MakeVisibleTest, ABrowserThatNeverQuitsIsEndedAtTheBound) {
    TempProfile profile;
    const std::string program = profile.path() + "/hanging-browser";
    std::ofstream(program) << "#!/bin/sh\nexec sleep 600\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    RegisterBrowserLocalServer(program);
    ASSERT_TRUE(RunningChildren().empty());
    EXPECT_FALSE(MakeToolbarVisible(CLSID_IEHook, 200));
    const std::vector<pid_t> left = RunningChildren();
    EXPECT_TRUE(left.empty()) << "the browser still runs";
    for (pid_t child : left)
        ::kill(child, SIGKILL);  // it would hold the test's output open for ten minutes
}

}  // namespace
}  // namespace lumexo::test
