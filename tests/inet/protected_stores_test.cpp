// The Internet stores by integrity level: a low-integrity process records cookies and cache
// entries in stores of its own and cannot open the medium ones for writing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/base/process_environment.h"
#include "platform/inet/cookie_store.h"
#include "platform/inet/inet_database.h"
#include "platform/inet/store_folder.h"
#include "platform/inet/url_cache.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

// Any failure of stat counts as absent, so false covers an unreachable path as well as a missing
// file.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// One process plays both levels in turn: the level comes from an environment variable, while the
// profile folder stays the same for the whole test.
class ProtectedStoresTest : public ::testing::Test {
  protected:
    // The final 1 makes setenv overwrite; with 0 the second call in a test would leave the first
    // level in force.
    static void RunAt(IntegrityLevel level) {
        ::setenv(kEnvIntegrity, IntegrityLevelName(level), 1);
    }
    // Runs even when an ASSERT ends the test early, so a level set here doesn't leak into the next
    // test.
    void TearDown() override { ::unsetenv(kEnvIntegrity); }

    test::TempProfile m_profile;
};

TEST_F(ProtectedStoresTest, EachLevelHasItsOwnCookiesAndCache) {
    const char16_t* url = u"http://store.example/page.htm";
    RunAt(IntegrityLevel::kMedium);
    std::unique_ptr<inet::CookieStore> mediumCookies = inet::CookieStore::ForProfile();
    ASSERT_TRUE(mediumCookies);
    ASSERT_TRUE(mediumCookies->SetCookie(url, u"level=medium", inet::CookieSource::kCaller));
    // Released before the level changes, so the results that follow come from a store opened at
    // the new level.
    mediumCookies.reset();

    RunAt(IntegrityLevel::kLow);
    EXPECT_EQ(inet::InternetStoreFolder(), m_profile.path() + "/LocalLow/Internet");
    std::unique_ptr<inet::CookieStore> lowCookies = inet::CookieStore::ForProfile();
    ASSERT_TRUE(lowCookies);
    EXPECT_FALSE(lowCookies->CookieText(url)) << "the medium cookie is not the low level's";
    ASSERT_TRUE(lowCookies->SetCookie(url, u"level=low", inet::CookieSource::kCaller));
    EXPECT_EQ(lowCookies->CookieText(url).value_or(u""), u"level=low");
    lowCookies.reset();
    std::unique_ptr<inet::UrlCache> lowCache = inet::UrlCache::ForProfile();
    ASSERT_TRUE(lowCache);
    // An entry takes two steps, a file path and then a commit with the same URL and path. Without
    // the commit, the failed medium lookup at the end would prove nothing.
    std::optional<std::string> file = lowCache->CreateEntryFile(url, u"htm");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->starts_with(m_profile.path() + "/LocalLow/Internet/cache/")) << *file;
    ASSERT_TRUE(lowCache->CommitEntry(url, *file, NORMAL_CACHE_ENTRY, u""));
    lowCache.reset();

    RunAt(IntegrityLevel::kMedium);
    EXPECT_EQ(inet::InternetStoreFolder(), m_profile.path());
    // Both levels wrote a cookie named "level" for the same URL, so reading back "medium" shows
    // that the low write did not replace it.
    std::unique_ptr<inet::CookieStore> again = inet::CookieStore::ForProfile();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->CookieText(url).value_or(u""), u"level=medium");
    std::unique_ptr<inet::UrlCache> mediumCache = inet::UrlCache::ForProfile();
    ASSERT_TRUE(mediumCache);
    EXPECT_FALSE(mediumCache->Lookup(url)) << "the low cache entry stays in the low store";
}

TEST_F(ProtectedStoresTest, ALowProcessCannotOpenTheMediumStore) {
    const std::string medium = m_profile.path() + "/internet.db";
    RunAt(IntegrityLevel::kLow);
    // The refused open must also leave no file behind, which the next check confirms.
    EXPECT_FALSE(inet::InetDatabase::Open(medium)) << "a new medium store";
    EXPECT_FALSE(Exists(medium));
    EXPECT_EQ(inet::CheckStoreWritable(medium), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    RunAt(IntegrityLevel::kMedium);
    // Creates the file so that the next low open meets an existing store. The returned temporary
    // is gone by the end of the statement.
    ASSERT_TRUE(inet::InetDatabase::Open(medium));
    RunAt(IntegrityLevel::kLow);
    EXPECT_FALSE(inet::InetDatabase::Open(medium)) << "an existing medium store";
    // Must come before the InternetStoreFolder call below, which turns the same query from path
    // not found into success.
    EXPECT_EQ(inet::CheckStoreWritable(m_profile.path() + "/LocalLow/Internet/internet.db"),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND))
        << "the low folder is made by InternetStoreFolder";
    ASSERT_FALSE(inet::InternetStoreFolder().empty());
    EXPECT_EQ(inet::CheckStoreWritable(m_profile.path() + "/LocalLow/Internet/internet.db"),
              static_cast<DWORD>(ERROR_SUCCESS));
}

}  // namespace
}  // namespace lumexo
