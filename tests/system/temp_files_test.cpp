/*
 * Checks how temporary files are named, where they are put and that no two calls get the same one.
 * A name is reserved by creating its file, so files made earlier in a test influence the names
 * that follow. The last test writes through an opened temporary file and reads it back by path.
 */
#include "platform/system/temp_files.h"

#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <regex>
#include <set>
#include <thread>

#include "platform/base/text.h"
#include "tests/broker/broker_fixture.h"

namespace lumexo::test {
namespace {

class TempFilesTest : public BrokerFixture {};

TEST_F(TempFilesTest, NamesFollowThePatternInTheTemporaryFolder) {
    // The name contains the kernel's id of the calling thread, so it must be taken on the thread
    // that calls MakeTempFileName.
    const std::string tid = std::to_string(static_cast<long>(::syscall(SYS_gettid)));
    // The number is the first one free for that thread id and extension: the second "xml" gets
    // 00001 because 00000 exists, while "" and "dpt" start at 00000 again. The order of the first
    // two cases therefore matters.
    struct {
        std::u16string extension;
        std::string expectedName;
    } kCases[] = {
        {u"xml", "tmp00000." + tid + ".xml"},
        {u"xml", "tmp00001." + tid + ".xml"},  // the first is taken now
        {u"", "tmp00000." + tid},
        {u"dpt", "tmp00000." + tid + ".dpt"},
    };
    for (const auto& c : kCases) {
        std::optional<std::u16string> path = MakeTempFileName(c.extension);
        ASSERT_TRUE(path.has_value());
        std::string native = U8(*path);
        EXPECT_EQ(native.substr(native.rfind('/') + 1), c.expectedName);
        // Position 0 means that the path begins with this folder.
        EXPECT_EQ(native.find(m_profile.path() + "/Temp/"), 0u) << native;
        EXPECT_TRUE(PathExists(native)) << "the name is reserved by creating the file";
    }
}

TEST_F(TempFilesTest, LowIntegrityUsesTheLowFolder) {
    // Has to come before both calls, which choose their folder by the level in force.
    BecomeLowIntegrity();
    std::optional<std::u16string> path = MakeTempFileName(u"xml");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(U8(*path).find(m_profile.path() + "/Temp/Low/"), 0u) << U8(*path);
    auto temp = OpenTempFile(u"dpt", FileMode::kBinary);
    ASSERT_TRUE(temp.has_value());
    EXPECT_EQ(U8(temp->path).find(m_profile.path() + "/Temp/Low/"), 0u);
}

TEST_F(TempFilesTest, ConcurrentCallersNeverShareAFile) {
    // Every call, from any thread and many times from the same one, gets a file of its own.
    constexpr int kThreads = 8;
    constexpr int kPerThread = 50;
    // Sized in advance so that each thread appends only to its own list and no lock is needed.
    std::vector<std::vector<std::u16string>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Alternates the two functions with the same extension, so names handed out by one
            // must also be avoided by the other.
            for (int i = 0; i < kPerThread; ++i) {
                if (auto path = MakeTempFileName(u"tmp"))
                    results[t].push_back(*path);
                if (auto file = OpenTempFile(u"tmp", FileMode::kText))
                    results[t].push_back(file->path);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<std::u16string> unique;
    size_t total = 0;
    for (const auto& list : results) {
        total += list.size();
        unique.insert(list.begin(), list.end());
    }
    // A failed call adds nothing and shows up as a total below 8 * 50 * 2 = 800; a name given out
    // twice shows up in the smaller set.
    EXPECT_EQ(total, static_cast<size_t>(kThreads * kPerThread * 2));
    EXPECT_EQ(unique.size(), total);
}

TEST_F(TempFilesTest, OpenTempFileWritesAndReadWholeFileReadsBack) {
    auto temp = OpenTempFile(u"bin", FileMode::kBinary);
    ASSERT_TRUE(temp.has_value());
    // The explicit length keeps the zero byte in the middle, where a plain literal would end after
    // "a".
    const std::string kBytes("a\0b\xff", 4);
    ASSERT_EQ(std::fwrite(kBytes.data(), 1, kBytes.size(), temp->file.get()), kBytes.size());
    // Closes the stream so that buffered bytes are in the file before it is read by path.
    temp->file.reset();
    std::optional<std::string> read = ReadWholeFile(temp->path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, kBytes);
    EXPECT_EQ(read->c_str()[read->size()], '\0');

    // An empty file gives no value, just like a missing one, so callers cannot tell the two apart
    // by the result.
    auto empty = OpenTempFile(u"bin", FileMode::kBinary);
    ASSERT_TRUE(empty.has_value());
    empty->file.reset();
    EXPECT_FALSE(ReadWholeFile(empty->path).has_value());
    EXPECT_FALSE(ReadWholeFile(u"/nonexistent/file").has_value());
}

}  // namespace
}  // namespace lumexo::test
