// Protected Mode: option values live below the browser's writable key, and XML files reach a
// folder the low-integrity process may not write through the real broker's "-move".
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include <cstdlib>
#include <filesystem>

#include "broker/client/broker_client.h"
#include "options/option_value.h"
#include "options/options.h"
#include "options/options_file.h"
#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "platform/system/last_error.h"
#include "tests/broker/broker_fixture.h"

namespace lumexo::test {
namespace {

// Drops the test process to low integrity and checks where its writes end up. Registry values must
// land below the low key, and XML text must reach its target through a temporary file that a
// broker moves. Some tests register the real broker and look at the resulting files; others
// register a probe whose log or exit code shows what was asked and how a refusal is handled. The
// broker is registered before the drop, and the saves come after it.
constexpr std::u16string_view kSubKey = u"Software\\Orvane\\OptionsTest";
// Has to be well-formed, because SaveXmlTextToFile refuses text that does not parse; the tests
// also expect these same characters back from the saved file.
constexpr std::u16string_view kText =
    u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<options xmlns=\"urn:x\">\n</options>\n";

class OptionsProtectedTest : public BrokerFixture {
  protected:
    // Searches the whole profile, so a leftover is found wherever the temporary folder lies.
    // Errors end the walk instead of throwing, and the count then covers what was visited up to
    // that point.
    std::size_t TempFileCount() {
        std::size_t count = 0;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(m_profile.path(), error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            const std::string name = it->path().filename().string();
            // TempFileSwapper below relies on the same name pattern, so the two must change
            // together.
            if (name.starts_with("tmp") && name.ends_with(".xml"))
                ++count;
        }
        return count;
    }
};

TEST_F(OptionsProtectedTest, OptionValuesGoBelowTheWritableKey) {
    BecomeLowIntegrity();
    ASSERT_TRUE(IsProtectedMode());
    const OptionValueC value(std::u16string(u"low"));
    ASSERT_TRUE(value.SaveToRegistry(kSubKey, u"Text"));
    const std::u16string lowKey =
        std::u16string(kLowRegistryPath) + u"\\" + std::u16string(kSubKey);
    // Both places are checked: the value is below the low key, and the ordinary key has not
    // received it.
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, lowKey, u"Text"), u"low");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kSubKey, u"Text"), u"");

    OptionValueC loaded(std::u16string(u""));
    // Loading is given the same plain key, so it must apply the same redirection as saving to find
    // the value.
    ASSERT_TRUE(loaded.LoadFromRegistry(kSubKey, u"Text"));
    EXPECT_EQ(loaded.AsString(), u"low");
}

TEST_F(OptionsProtectedTest, XmlFilesAreMovedIntoPlaceByTheBroker) {
    RegisterRealBroker();
    BecomeLowIntegrity();
    ASSERT_TRUE(IsProtectedMode());
    const std::string target = ProfilePath("saved.xml");
    ASSERT_TRUE(SaveXmlTextToFile(kText, U16(target), kBrokerId));
    EXPECT_EQ(ReadText(target), U8(kText));
    EXPECT_EQ(TempFileCount(), 0u) << "the temporary file was moved, not copied";
}

// Saving the options file from the options page of a Protected Mode browser: a folder of the
// user that the low level may not write directly.
TEST_F(OptionsProtectedTest, OptionsFileIsSavedOutsideTheLowFolderThroughTheBroker) {
    RegisterRealBroker();
    BecomeLowIntegrity();
    ASSERT_TRUE(IsProtectedMode());
    OptionsC options{std::u16string(kSubKey), U16(ProfilePath("")), u"page.htm"};
    options.AddOption(u"Timeout", InFile::kYes, OptionType::kInt, OptionValueC(30), LoadNow::kNo);
    const std::string target = ProfilePath("options.xml");
    // No broker id is passed, unlike in the direct calls to SaveXmlTextToFile: OptionsC has to
    // choose that route by itself.
    ASSERT_TRUE(options.SaveFile(U16(target)));
    const std::string saved = ReadText(target);
    EXPECT_NE(saved.find("<Timeout>30</Timeout>"), std::string::npos) << saved;
    EXPECT_EQ(TempFileCount(), 0u) << "the temporary file was moved, not copied";
}

TEST_F(OptionsProtectedTest, TheBrokerIsAskedToMoveTheTemporaryFile) {
    RegisterBroker("broker_probe");
    // The path goes into the environment before the save, so that the probe finds it there when it
    // is started.
    const std::string log = ProfilePath("probe.log");
    ::setenv("BROKER_PROBE_LOG", log.c_str(), 1);
    BecomeLowIntegrity();
    const std::string target = ProfilePath("probed.xml");
    ASSERT_TRUE(SaveXmlTextToFile(kText, U16(target), kBrokerId));
    const std::string line = ReadText(log);
    // The line begins with the level the probe ran at, medium although the caller is low. Then
    // come the arguments, with the source and the target each in quotes.
    EXPECT_TRUE(line.starts_with("medium|-move \"")) << line;
    EXPECT_TRUE(line.ends_with("\" \"" + target + "\"\n")) << line;

    // No broker id: a direct save, which the low integrity level may not make outside its own
    // folders.
    const std::string before = ReadText(target);
    // Cleared first, so that the code checked below must come from this call.
    SetLastError(0);
    EXPECT_FALSE(SaveXmlTextToFile(kText, U16(target), std::nullopt));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadText(target), before);
    const std::string inLow = ProfilePath("Temp/Low/direct.xml");
    EXPECT_TRUE(SaveXmlTextToFile(kText, U16(inLow), std::nullopt)) << "inside its own folder";
    EXPECT_EQ(ReadText(inLow), U8(kText));
    // An unchanged log covers both saves without an id, the refused one and the one that
    // succeeded.
    EXPECT_EQ(ReadText(log), line) << "and the broker was not started";
    ::unsetenv("BROKER_PROBE_LOG");
}

TEST_F(OptionsProtectedTest, AFailedMoveFailsAndLeavesNoTemporaryFile) {
    RegisterBroker("broker_probe");
    ::setenv("BROKER_PROBE_EXIT", "1", 1);
    BecomeLowIntegrity();
    ASSERT_TRUE(IsProtectedMode());
    const std::string target = ProfilePath("never.xml");
    // The probe ends with exit code 1, and the save must report that as its own failure.
    EXPECT_FALSE(SaveXmlTextToFile(kText, U16(target), kBrokerId));
    ::unsetenv("BROKER_PROBE_EXIT");
    EXPECT_FALSE(PathExists(target));
    // The temporary file has to be removed by the saver, since the failed move left it where it
    // was.
    EXPECT_EQ(TempFileCount(), 0u);
    // The exit code was taken out of the environment above, so this refusal is due to the text.
    EXPECT_FALSE(SaveXmlTextToFile(u"<unclosed", U16(target), kBrokerId))
        << "text that does not parse";
}

// Another low-integrity process watches the low temporary folder and, the moment a temporary
// file appears, swaps its name for a symbolic link to a file of the user. The save must neither
// write that file nor have the broker move the link into place.
class TempFileSwapper {
  public:
    // The thread starts only when the watch is in place, which is why ok() can simply ask whether
    // there is a thread. Files created after that are queued by the kernel even if the thread is
    // not yet running.
    TempFileSwapper(const std::string& folder, const std::string& victim)
        : m_folder(folder), m_victim(victim) {
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify >= 0 && ::inotify_add_watch(m_inotify, folder.c_str(), IN_CREATE) >= 0)
            m_thread = std::thread([this] { Run(); });
    }
    // The order matters: set the flag, wait for the thread, then close the descriptor, which the
    // thread may be polling until it ends.
    ~TempFileSwapper() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_inotify >= 0)
            ::close(m_inotify);
    }
    bool ok() const { return m_thread.joinable(); }
    int swaps() const { return m_swaps.load(); }

  private:
    void Run() {
        // Aligned for inotify_event, because the records are read in place from this buffer.
        alignas(inotify_event) char buffer[4096];
        while (!m_stop) {
            pollfd poll{m_inotify, POLLIN, 0};
            // The 20 ms limit lets the loop look at m_stop regularly even when no file appears.
            if (::poll(&poll, 1, 20) <= 0)
                continue;
            ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
            // A failed read gives -1, and the loop is then skipped without a separate check.
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Records vary in length, a header plus `len` bytes of name. The step forward is
                // taken before any `continue`, which would otherwise read the same record forever.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const std::string name = event->len ? event->name : "";
                if (!name.starts_with("tmp") || !name.ends_with(".xml"))
                    continue;
                const std::string path = m_folder + "/" + name;
                struct stat st;
                // lstat looks at the name itself. Creating the link raises a create event too, and
                // following it would show an ordinary file to be swapped again.
                if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
                    continue;  // gone already, or a link of this swapper's own
                // Counted only when both steps succeed; the saver may move or delete the file
                // between them.
                if (::unlink(path.c_str()) == 0 && ::symlink(m_victim.c_str(), path.c_str()) == 0)
                    ++m_swaps;
            }
        }
    }

    std::string m_folder;
    std::string m_victim;
    int m_inotify = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_swaps{0};
    std::thread m_thread;
};

TEST_F(OptionsProtectedTest, ATemporaryFileSwappedForALinkIsNeitherWrittenNorMoved) {
    RegisterRealBroker();
    BecomeLowIntegrity();
    const std::string low = ProfilePath("Temp/Low");
    // The folder must exist before the swapper is built, or the watch cannot be added and ok() is
    // false.
    ASSERT_TRUE(MakeDirectories(low, 0700));
    const std::string victim = ProfilePath("victim.txt");
    WriteText(victim, "the user's own file");
    TempFileSwapper swapper(low, victim);
    ASSERT_TRUE(swapper.ok());
    // Whether a swap falls within a save is a matter of timing, so the save is repeated to give it
    // many chances.
    constexpr int kAttempts = 20;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string target = ProfilePath("saved" + std::to_string(attempt) + ".xml");
        // Either result is accepted, as a save may fail when its file is swapped. What must hold
        // is that the target is never a link, that a reported success has the full text, and that
        // the victim is unchanged.
        const bool saved = SaveXmlTextToFile(kText, U16(target), kBrokerId);
        struct stat st;
        const bool exists = ::lstat(target.c_str(), &st) == 0;
        EXPECT_FALSE(exists && S_ISLNK(st.st_mode)) << "attempt " << attempt;
        if (saved) {
            EXPECT_EQ(ReadText(target), U8(kText)) << "attempt " << attempt;
        }
        EXPECT_EQ(ReadText(victim), "the user's own file") << "attempt " << attempt;
    }
    // Printed and not checked, because the number depends on scheduling; it tells the reader how
    // often the race really took place.
    std::printf("%d of %d temporary files were swapped for a link\n", swapper.swaps(), kAttempts);
}

}  // namespace
}  // namespace lumexo::test
