#include "platform/base/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

namespace lumexo {
namespace {

// A pipe takes at most its capacity per write, so a body larger than that arrives only when
// the writer goes on after each partial write.
TEST(WriteAllTest, ABodyLargerThanAPipeTakesAtOnceArrivesWhole) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    const std::string body(1 << 20, 'x');
    std::string received;
    std::thread reader([&] {
        char chunk[1000];  // smaller reads than the writes, so writes are taken in parts
        for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;)
            received.append(chunk, static_cast<std::size_t>(n));
    });
    EXPECT_TRUE(WriteAll(ends[1], body.data(), body.size()));
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(received.size(), body.size());
    EXPECT_EQ(received, body);
}

TEST(WriteAllTest, FailuresAnswerFalseWithTheirErrorAndNothingToWriteSucceeds) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[1]);
    errno = 0;
    EXPECT_FALSE(WriteAll(ends[1], "abc", 3));  // a closed descriptor
    EXPECT_EQ(errno, EBADF);
    EXPECT_TRUE(WriteAll(ends[1], "", 0));  // nothing is asked of the descriptor
    ::close(ends[0]);
}

}  // namespace
}  // namespace lumexo
