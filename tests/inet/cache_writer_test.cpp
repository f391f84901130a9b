// The cache writer does the URL-cache work of finished transfers on its own thread, in
// batches: bodies that come in their file and bodies that come in memory, discarded bodies,
// several bodies of one URL handed over together. Once Flush returns, the entries name the
// right files, the files hold their bodies and are no longer locked, and nothing is left over.
#include "platform/inet/cache_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

using inet::CacheWriter;
using inet::UrlCache;

struct Step {
    enum Kind { kInFile, kInMemory, kDiscarded } kind;
    std::u16string url;
    std::string body;
};

// Hands `step` over as a transfer does. False when the cache gave no file.
bool HandOver(const Step& step) {
    std::unique_ptr<UrlCache> cache = UrlCache::ForProfile();
    if (!cache)
        return false;
    if (step.kind == Step::kInMemory) {
        CacheWriter::Instance().Commit({.cache = std::move(cache),
                                        .url = step.url,
                                        .headers = u"HTTP/1.0 200 OK\r\n",
                                        .extension = u"htm",
                                        .body = step.body});
        return true;
    }
    std::optional<UrlCache::OpenFile> file = cache->OpenEntryFile(step.url, u"htm");
    if (!file || ::write(file->fd.Get(), step.body.data(), step.body.size()) !=
                     static_cast<ssize_t>(step.body.size()))
        return false;
    if (step.kind == Step::kDiscarded) {
        CacheWriter::Instance().Discard(std::move(file->path), std::move(file->fd));
        return true;
    }
    CacheWriter::Instance().Commit({.cache = std::move(cache),
                                    .url = step.url,
                                    .file = std::move(file->path),
                                    .fd = std::move(file->fd),
                                    .headers = u"HTTP/1.0 200 OK\r\n"});
    return true;
}

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Whether nothing holds the file's lock any more (a sweep could take it).
bool Unlocked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

std::size_t FilesIn(const std::string& folder) {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        (void)item;
        ++count;
    }
    return count;
}

TEST(CacheWriterTest, WorkHandedOverIsDoneInOrderOnceFlushed) {
    const std::u16string a = u"http://w.example/a.htm";
    const std::u16string b = u"http://w.example/b.htm";
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::map<std::u16string, std::string> entries;  // URL -> body of its file
    };
    const Case cases[] = {
        {"a body in its file and one in memory",
         {{Step::kInFile, a, "in a file"}, {Step::kInMemory, b, "in memory"}},
         {{a, "in a file"}, {b, "in memory"}}},
        {"a later body of a URL replaces an earlier one handed over with it",
         {{Step::kInFile, a, "first"}, {Step::kInMemory, a, "second"}},
         {{a, "second"}}},
        {"a file body replaces a memory body",
         {{Step::kInMemory, a, "first"}, {Step::kInFile, a, "second"}},
         {{a, "second"}}},
        {"of bodies of a URL handed over together only the last is kept, in its place",
         {{Step::kInMemory, a, "1"},
          {Step::kInFile, a, "2"},
          {Step::kInMemory, b, "b"},
          {Step::kInMemory, a, "3"}},
         {{a, "3"}, {b, "b"}}},
        {"a discarded body leaves neither entry nor file",
         {{Step::kDiscarded, a, "dropped"}, {Step::kInMemory, b, "kept"}},
         {{b, "kept"}}},
        {"an empty body is an empty file", {{Step::kInMemory, a, ""}}, {{a, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempProfile profile;
        for (const Step& step : c.steps)
            ASSERT_TRUE(HandOver(step));
        CacheWriter::Instance().Flush();

        std::unique_ptr<UrlCache> cache = UrlCache::ForProfile();
        ASSERT_NE(cache, nullptr);
        for (const std::u16string& url : {a, b}) {
            std::optional<INTERNET_CACHE_ENTRY_INFO> entry = cache->Lookup(url);
            auto expected = c.entries.find(url);
            if (expected == c.entries.end()) {
                EXPECT_FALSE(entry) << U8(url);
                continue;
            }
            ASSERT_TRUE(entry) << U8(url);
            const std::string file = U8(entry->lpszLocalFileName);
            EXPECT_EQ(FileText(file), expected->second);
            EXPECT_EQ(entry->dwSize, expected->second.size());
            EXPECT_TRUE(Unlocked(file));
        }
        EXPECT_EQ(FilesIn(cache->CacheFolder()), c.entries.size());
    }
}

// Many bodies handed over at once are all recorded, whatever batches the writer makes of them.
TEST(CacheWriterTest, EveryBodyOfABurstIsRecorded) {
    test::TempProfile profile;
    constexpr int kBodies = 3 * static_cast<int>(CacheWriter::kBatchJobs) + 5;
    for (int i = 0; i < kBodies; ++i) {
        const Step step{i % 2 ? Step::kInFile : Step::kInMemory,
                        u"http://w.example/" + U16(std::to_string(i)) + u".htm",
                        std::string(static_cast<std::size_t>(i), 'x')};
        ASSERT_TRUE(HandOver(step));
    }
    CacheWriter::Instance().Flush();
    std::unique_ptr<UrlCache> cache = UrlCache::ForProfile();
    ASSERT_NE(cache, nullptr);
    for (int i = 0; i < kBodies; ++i) {
        std::optional<INTERNET_CACHE_ENTRY_INFO> entry =
            cache->Lookup(u"http://w.example/" + U16(std::to_string(i)) + u".htm");
        ASSERT_TRUE(entry) << i;
        EXPECT_EQ(entry->dwSize, static_cast<std::uint64_t>(i));
    }
    EXPECT_EQ(FilesIn(cache->CacheFolder()), static_cast<std::size_t>(kBodies));
}

}  // namespace
}  // namespace lumexo
