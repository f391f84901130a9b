// Protected Mode: option values live below the browser's writable key, and XML files reach a
// folder the low-integrity process may not write through the real broker's "-move".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "broker/client/broker_client.h"
#include "options/option_value.h"
#include "options/options_file.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/broker/broker_fixture.h"

namespace lumexo::test {
namespace {

constexpr std::u16string_view kSubKey = u"Software\\Orvane\\OptionsTest";
constexpr std::u16string_view kText =
    u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<options xmlns=\"urn:x\">\n</options>\n";

class OptionsProtectedTest : public BrokerFixture {
  protected:
    std::size_t TempFileCount() {
        std::size_t count = 0;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(m_profile.path(), error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            const std::string name = it->path().filename().string();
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
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, lowKey, u"Text"), u"low");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kSubKey, u"Text"), u"");

    OptionValueC loaded(std::u16string(u""));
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

TEST_F(OptionsProtectedTest, TheBrokerIsAskedToMoveTheTemporaryFile) {
    RegisterBroker("broker_probe");
    const std::string log = ProfilePath("probe.log");
    ::setenv("BROKER_PROBE_LOG", log.c_str(), 1);
    BecomeLowIntegrity();
    const std::string target = ProfilePath("probed.xml");
    ASSERT_TRUE(SaveXmlTextToFile(kText, U16(target), kBrokerId));
    const std::string line = ReadText(log);
    EXPECT_TRUE(line.starts_with("medium|-move \"")) << line;
    EXPECT_TRUE(line.ends_with("\" \"" + target + "\"\n")) << line;

    EXPECT_TRUE(SaveXmlTextToFile(kText, U16(target), std::nullopt))
        << "no broker id: saved directly";
    EXPECT_EQ(ReadText(target), U8(kText));
    EXPECT_EQ(ReadText(log), line) << "and the broker was not started";
    ::unsetenv("BROKER_PROBE_LOG");
}

TEST_F(OptionsProtectedTest, AFailedMoveFailsAndLeavesNoTemporaryFile) {
    RegisterBroker("broker_probe");
    ::setenv("BROKER_PROBE_EXIT", "1", 1);
    BecomeLowIntegrity();
    ASSERT_TRUE(IsProtectedMode());
    const std::string target = ProfilePath("never.xml");
    EXPECT_FALSE(SaveXmlTextToFile(kText, U16(target), kBrokerId));
    ::unsetenv("BROKER_PROBE_EXIT");
    EXPECT_FALSE(PathExists(target));
    EXPECT_EQ(TempFileCount(), 0u);
    EXPECT_FALSE(SaveXmlTextToFile(u"<unclosed", U16(target), kBrokerId))
        << "text that does not parse";
}

}  // namespace
}  // namespace lumexo::test
