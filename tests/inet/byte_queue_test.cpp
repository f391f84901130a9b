#include "platform/inet/byte_queue.h"

#include <gtest/gtest.h>

#include <memory>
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

// A queue's emptied blocks, and those it holds when it goes, return to its pool up to the pool's
// bound, and the next queue fills the same memory.
TEST(ByteQueueTest, BlocksGoBackToThePoolUpToItsBound) {
    constexpr std::size_t kBlock = BlockPool::kBlockBytes;
    struct {
        const char* label;
        std::size_t bound;
        std::size_t appended;  // bytes appended
        std::size_t taken;     // bytes taken before the queue goes
        std::size_t keptWhileAlive;
        std::size_t keptAfter;
    } kCases[] = {
        {"nothing taken: all blocks return when the queue goes", 8, 3 * kBlock, 0, 0, 3},
        {"emptied blocks return at once, the rest later", 8, 3 * kBlock, 2 * kBlock, 2, 3},
        {"a part-read block stays with the queue", 8, 2 * kBlock, kBlock + 1, 1, 2},
        {"more blocks than the bound: the surplus is freed", 2, 5 * kBlock, 0, 0, 2},
        {"a pool that keeps nothing", 0, 2 * kBlock, 2 * kBlock, 0, 0},
    };
    for (const auto& c : kCases) {
        BlockPool pool(c.bound);
        {
            ByteQueue queue(pool);
            const std::string bytes(c.appended, 'x');
            queue.Append(bytes.data(), bytes.size());
            std::string out(c.taken, '\0');
            ASSERT_EQ(queue.Take(out.data(), out.size()), c.taken) << c.label;
            EXPECT_EQ(pool.KeptBlocks(), c.keptWhileAlive) << c.label;
        }
        EXPECT_EQ(pool.KeptBlocks(), c.keptAfter) << c.label;
    }
}

// The pool hands out the memory it was given before allocating any: a queue that follows
// another fills the same block.
TEST(ByteQueueTest, ANewQueueFillsTheBlockOfAnEndedOne) {
    BlockPool pool(4);
    std::unique_ptr<char[]> block = pool.Take();
    const char* memory = block.get();
    pool.Give(std::move(block));
    pool.Give(nullptr);  // nothing to keep
    ASSERT_EQ(pool.KeptBlocks(), 1u);
    {
        ByteQueue queue(pool);
        queue.Append("abc", 3);
        EXPECT_EQ(pool.KeptBlocks(), 0u);
    }
    ASSERT_EQ(pool.KeptBlocks(), 1u);
    EXPECT_EQ(pool.Take().get(), memory);
}

}  // namespace
}  // namespace lumexo::inet
