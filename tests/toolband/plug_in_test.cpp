#include "toolband/engine/plug_in.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "tests/support/temp_profile.h"
#include "tests/toolband/band_host.h"
#include "toolband/engine/command.h"
#include "toolband/engine/control.h"
#include "toolband/layout/tool_band_context.h"

namespace lumexo {
namespace {

namespace fs = std::filesystem;

// A folder beside which "the program's module" lives: copies of the test modules under the
// names a test chooses, and a log the plug-ins write to.
class PlugInFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        m_folder = fs::path(m_profile.path()) / "modules";
        fs::create_directories(m_folder);
        m_log = (fs::path(m_profile.path()) / "plug-in.log").string();
        ::setenv("LUMEXO_TEST_PLUGIN_LOG", m_log.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("LUMEXO_TEST_PLUGIN_LOG");
        ::unsetenv("LUMEXO_TEST_PLUGIN_ADD_CONTROL");
    }

    std::string Copy(const char* module, const char* as) {
        const fs::path target = m_folder / as;
        fs::copy_file(fs::path(test::BinDirectory()) / module, target,
                      fs::copy_options::overwrite_existing);
        return target.string();
    }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    static bool IsLoaded(const std::string& path) {
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            ::dlclose(handle);
        return handle != nullptr;
    }

    std::u16string Folder() const { return Utf8ToUtf16(m_folder.string()); }

    test::TempProfile m_profile;
    fs::path m_folder;
    std::string m_log;
};

TEST_F(PlugInFolder, OnlyDllFilesAreEnumeratedWhateverTheirCase) {
    Copy("NotAPlugIn.dll", "one.dll");
    Copy("NotAPlugIn.dll", "Two.DLL");
    Copy("NotAPlugIn.dll", "three.dll.txt");
    Copy("NotAPlugIn.dll", ".dll");
    std::ofstream(m_folder / "readme.txt") << "text";
    std::vector<std::u16string> files = EnumeratePlugInFiles(Folder());
    std::sort(files.begin(), files.end());
    const std::vector<std::u16string> expected = {Utf8ToUtf16((m_folder / "Two.DLL").string()),
                                                  Utf8ToUtf16((m_folder / "one.dll").string())};
    EXPECT_EQ(files, expected);
    EXPECT_TRUE(EnumeratePlugInFiles(u"/no/such/folder").empty());
}

TEST_F(PlugInFolder, ModulesThatAreNoPlugInAreUnloadedAtOnce) {
    const std::string plain = Copy("NotAPlugIn.dll", "Plain.dll");
    const std::string refusing = Copy("TestPlugIn.dll", "Refuse.dll");
    ToolBandContextC context;
    context.LoadPlugIns(Folder());
    EXPECT_TRUE(context.plugIns().empty());
    EXPECT_FALSE(IsLoaded(plain));
    EXPECT_FALSE(IsLoaded(refusing));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"refuse " + refusing}));
}

TEST_F(PlugInFolder, TheModuleEnumeratedLastIsAskedFirstAndPlugInsBeatBuiltIns) {
    Copy("TestPlugIn.dll", "First.dll");
    Copy("TestPlugIn.dll", "Second.dll");
    Copy("NotAPlugIn.dll", "Plain.dll");
    ToolBandContextC context;
    EXPECT_EQ(context.FindCommand("ToolBand.Uninstall"), nullptr);
    context.RegisterBuiltInCommands();
    context.LoadPlugIns(Folder());
    ASSERT_EQ(context.plugIns().size(), 2u);

    // The order the folder lists them in decides.
    std::vector<std::u16string> enumerated = EnumeratePlugInFiles(Folder());
    std::erase_if(enumerated, [](const std::u16string& path) {
        return path.find(u"Plain") != std::u16string::npos;
    });
    ASSERT_EQ(enumerated.size(), 2u);
    EXPECT_EQ(context.plugIns().front()->path(), enumerated.back());

    CommandI* shared = context.FindCommand("Test.Shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetText(), enumerated.back()) << "the last one enumerated wins";
    ASSERT_NE(context.FindCommand("ToolBand.Uninstall"), nullptr);
    EXPECT_EQ(context.FindCommand("ToolBand.Nop")->GetText(), u"plug-in")
        << "a plug-in name beats a built-in one";
    EXPECT_EQ(context.builtInCommands().FindCommand("ToolBand.Nop")->GetText(), u"");
    EXPECT_EQ(context.FindCommand("Nobody.Has.This"), nullptr);
}

TEST_F(PlugInFolder, QuitTellsTheSetsRemovesControlsThenHandsTheSetsBackAndUnloads) {
    const std::string path = Copy("TestPlugIn.dll", "Only.dll");
    ::setenv("LUMEXO_TEST_PLUGIN_ADD_CONTROL", "1", 1);
    test::BandHost host;
    ToolBandContextC context;
    context.SetToolBand(&host.toolBand());
    context.RegisterBuiltInCommands();
    context.LoadPlugIns(Folder());
    ASSERT_EQ(context.plugIns().size(), 1u);
    EXPECT_TRUE(IsLoaded(path));

    // The plug-in added a button at run time.
    std::vector<ControlC*> controls;
    host.toolBand().GetControls()->FindByCommandName("Test.Shared", controls);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_TRUE(controls[0]->GetFlags() & kRunTimeAdded);
    controls[0]->OnClick();

    context.OnQuit();
    EXPECT_TRUE(context.plugIns().empty());
    EXPECT_EQ(context.toolBand(), nullptr);
    host.toolBand().GetControls()->GetAll(controls);
    EXPECT_TRUE(controls.empty());
    EXPECT_FALSE(IsLoaded(path));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"create " + path, "execute Test.Shared " + path,
                                                    "quit " + path, "delete " + path}));
    ASSERT_NE(context.FindCommand("ToolBand.Nop"), nullptr) << "the built-in set lives on";
}

}  // namespace
}  // namespace lumexo
