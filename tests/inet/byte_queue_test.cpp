#include "platform/inet/byte_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumexo::inet {
namespace {

// Bytes appended in one set of pieces come out in order through takes of other sizes,
// across block boundaries (blocks hold 64 KiB).
TEST(ByteQueueTest, BytesComeOutInOrderWhateverThePieces) {
    struct {
        const char* label;
        std::vector<std::size_t> appends;
        std::size_t take;
    } kCases[] = {
        {"one small piece, taken whole", {10}, 100},
        {"pieces across blocks, small takes", {70000, 3, 65536, 1}, 9999},
        {"exact blocks, one big take", {65536, 65536}, 1 << 20},
        {"many tiny takes", {300}, 1},
    };
    for (const auto& c : kCases) {
        ByteQueue queue;
        std::string expected;
        for (std::size_t size : c.appends) {
            std::string piece;
            for (std::size_t i = 0; i < size; ++i)
                piece += static_cast<char>('a' + (expected.size() + i) % 26);
            queue.Append(piece.data(), piece.size());
            expected += piece;
        }
        EXPECT_EQ(queue.size(), expected.size()) << c.label;
        std::string out;
        std::vector<char> chunk(c.take);
        while (std::size_t n = queue.Take(chunk.data(), chunk.size()))
            out.append(chunk.data(), n);
        EXPECT_TRUE(out == expected) << c.label;
        EXPECT_TRUE(queue.empty()) << c.label;
    }
}

TEST(ByteQueueTest, AppendsAfterTakesKeepTheOrder) {
    ByteQueue queue;
    queue.Append("abc", 3);
    char out[8] = {};
    ASSERT_EQ(queue.Take(out, 2), 2u);
    queue.Append("def", 3);
    ASSERT_EQ(queue.Take(out, 8), 4u);
    EXPECT_EQ(std::string(out, 4), "cdef");
    EXPECT_EQ(queue.Take(out, 8), 0u);
}

}  // namespace
}  // namespace lumexo::inet
