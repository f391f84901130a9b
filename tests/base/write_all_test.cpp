#include "platform/base/write_all.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace lumexo {
namespace {

void NoteSignal(int) {}

// A write blocked on a full pipe and interrupted by a signal returns what it has written so far;
// the body arrives whole only when the writer goes on after that partial write.
TEST(WriteAllTest, ABodyArrivesWholeAfterAWriteInterruptedPartWay) {
    struct sigaction action = {};
    action.sa_handler = NoteSignal;  // no SA_RESTART: the blocked write returns early
    struct sigaction previous = {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string body(1 << 20, 'x');
    std::string received;
    const pthread_t writer = ::pthread_self();
    std::thread reader([&] {
        // The writer fills the pipe and blocks; interrupt it there, then drain.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::pthread_kill(writer, SIGUSR1);
        char chunk[4096];
        for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;)
            received.append(chunk, static_cast<std::size_t>(n));
    });
    const bool wrote = WriteAll(ends[1], body.data(), body.size());
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(wrote);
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
