// An end of the browser session made at one integrity level (the medium broker applying a
// proxy) drops the session cookies of the other level's store (the Protected Mode browser's)
// before that store is next used, once per end of session, keeping persistent cookies.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/base/process_environment.h"
#include "platform/inet/cookie_store.h"
#include "platform/inet/inet_database.h"
#include "platform/inet/proxy_settings.h"
#include "platform/inet/session_cookies.h"
#include "platform/inet/store_folder.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

constexpr char16_t kUrl[] = u"http://shop.example/cart";
constexpr char16_t kLasting[] = u"lasting=2; expires=Fri, 01-Jan-2100 00:00:00 GMT";

class SessionCookiesTest : public ::testing::Test {
  protected:
    static void RunAt(IntegrityLevel level) {
        ::setenv(kEnvIntegrity, IntegrityLevelName(level), 1);
    }
    void TearDown() override { ::unsetenv(kEnvIntegrity); }

    // The cookie text the store of the current level sends to kUrl ("" for none).
    static std::u16string Sent() {
        std::unique_ptr<inet::CookieStore> store = inet::CookieStore::ForProfile();
        EXPECT_TRUE(store);
        return store ? store->CookieText(kUrl).value_or(u"") : u"<no store>";
    }
    static void Set(std::u16string_view data) {
        std::unique_ptr<inet::CookieStore> store = inet::CookieStore::ForProfile();
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->SetCookie(kUrl, data, inet::CookieSource::kResponseHeader));
    }

    test::TempProfile m_profile;
};

TEST_F(SessionCookiesTest, EndAtOneLevelDropsTheOtherLevelsSessionCookiesOnce) {
    RunAt(IntegrityLevel::kMedium);
    Set(u"medium=1");
    RunAt(IntegrityLevel::kLow);
    Set(u"session=1");
    Set(kLasting);
    ASSERT_EQ(Sent(), u"session=1; lasting=2");

    // Refreshing and announcing new settings is no end of session.
    RunAt(IntegrityLevel::kMedium);
    ASSERT_TRUE(InternetSetNotification(INTERNET_OPTION_REFRESH));
    ASSERT_TRUE(InternetSetNotification(INTERNET_OPTION_SETTINGS_CHANGED));
    RunAt(IntegrityLevel::kLow);
    EXPECT_EQ(Sent(), u"session=1; lasting=2");

    const std::string before = SharedSessionEndVersion();
    RunAt(IntegrityLevel::kMedium);
    ASSERT_TRUE(InternetSetNotification(INTERNET_OPTION_END_BROWSER_SESSION));
    EXPECT_NE(SharedSessionEndVersion(), before);
    EXPECT_EQ(Sent(), u"") << "the notifying level's store drops at once";

    RunAt(IntegrityLevel::kLow);
    EXPECT_EQ(Sent(), u"lasting=2") << "the other level's store drops before its next use";

    // A session cookie of the new session survives later uses of the store, also by another
    // process sharing it (its own connection to the same database).
    Set(u"fresh=3");
    EXPECT_EQ(Sent(), u"lasting=2; fresh=3");
    std::unique_ptr<inet::InetDatabase> otherProcess =
        inet::InetDatabase::Open(inet::InternetStoreFolder() + "/internet.db");
    ASSERT_TRUE(otherProcess);
    ASSERT_TRUE(inet::CatchUpEndOfBrowserSession(*otherProcess));
    EXPECT_EQ(Sent(), u"lasting=2; fresh=3");

    // The next end of session drops it.
    RunAt(IntegrityLevel::kMedium);
    ASSERT_TRUE(InternetSetNotification(INTERNET_OPTION_END_BROWSER_SESSION));
    RunAt(IntegrityLevel::kLow);
    ASSERT_TRUE(inet::CatchUpEndOfBrowserSession(*otherProcess));
    EXPECT_EQ(Sent(), u"lasting=2");
}

TEST_F(SessionCookiesTest, StoreCreatedAfterAnEndKeepsItsNewSessionCookies) {
    RunAt(IntegrityLevel::kMedium);
    ASSERT_TRUE(InternetSetNotification(INTERNET_OPTION_END_BROWSER_SESSION));
    RunAt(IntegrityLevel::kLow);
    Set(u"session=1");
    EXPECT_EQ(Sent(), u"session=1");
}

// Sets the end-of-session version file's modification time an hour back, as if the last end
// of session were long past (its stamp is then trusted).
void AgeSessionEndVersion() {
    const std::string path = ProfileDirectory() + "/inet-session-end-version";
    timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, {}};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &times[1]), 0);
    times[1].tv_sec -= 3600;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST_F(SessionCookiesTest, VersionStampTellsAMovedVersionFromAnUnmovedOne) {
    RunAt(IntegrityLevel::kMedium);
    const std::optional<VersionStamp> none = SessionEndVersionStamp();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->present) << "no end of session yet";

    ASSERT_TRUE(InternetSetNotification(INTERNET_OPTION_END_BROWSER_SESSION));
    EXPECT_FALSE(SessionEndVersionStamp()) << "a file of this second is not trusted";
    AgeSessionEndVersion();
    const std::optional<VersionStamp> first = SessionEndVersionStamp();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->present);
    EXPECT_EQ(SessionEndVersionStamp(), first) << "unmoved";

    ASSERT_TRUE(InternetSetNotification(INTERNET_OPTION_END_BROWSER_SESSION));
    AgeSessionEndVersion();
    const std::optional<VersionStamp> second = SessionEndVersionStamp();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first) << "moved";
}

// The store remembers the stamp at which it was up to date and skips the version read while
// the stamp holds; a later end of session still reaches it, once.
TEST_F(SessionCookiesTest, StoreUpToDateAtAnOldVersionStillSeesTheNextEnd) {
    RunAt(IntegrityLevel::kMedium);
    ASSERT_TRUE(InternetSetNotification(INTERNET_OPTION_END_BROWSER_SESSION));
    AgeSessionEndVersion();
    RunAt(IntegrityLevel::kLow);
    Set(u"session=1");
    Set(kLasting);
    EXPECT_EQ(Sent(), u"session=1; lasting=2");
    EXPECT_EQ(Sent(), u"session=1; lasting=2");

    RunAt(IntegrityLevel::kMedium);
    ASSERT_TRUE(InternetSetNotification(INTERNET_OPTION_END_BROWSER_SESSION));
    AgeSessionEndVersion();
    RunAt(IntegrityLevel::kLow);
    EXPECT_EQ(Sent(), u"lasting=2");
    Set(u"fresh=3");
    EXPECT_EQ(Sent(), u"lasting=2; fresh=3");
    EXPECT_EQ(Sent(), u"lasting=2; fresh=3");
}

}  // namespace
}  // namespace lumexo
