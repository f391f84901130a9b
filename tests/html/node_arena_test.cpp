#include "platform/html/node_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace lumexo {
namespace {

struct Request {
    std::size_t bytes;
    std::size_t alignment;
};

// Requests of every shape a parse makes: small and odd sizes, wide alignments, and requests
// that do not fit the block in use or any block at all.
const std::vector<Request> kRequests = {
    {1, 1},    {3, 2},   {8, 8},      {13, 1}, {24, 8},   {64, 64},  {2, 2},
    {5000, 8}, {40, 16}, {100000, 8}, {7, 1},  {48, 8},   {0, 8},    {200, 32},
    {4096, 8}, {16, 16}, {9000, 2},   {1, 1},  {300, 16}, {2048, 8},
};

struct Given {
    std::byte* at;
    std::size_t bytes;
};

// Makes every request, filling each piece with its own byte, and checks that each is aligned,
// non-null and that no piece overwrote another.
std::vector<Given> AllocateAll(NodeArena& arena) {
    std::vector<Given> given;
    for (std::size_t i = 0; i < kRequests.size(); ++i) {
        const Request& request = kRequests[i];
        auto* at = static_cast<std::byte*>(arena.Allocate(request.bytes, request.alignment));
        EXPECT_NE(at, nullptr) << "request " << i;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % request.alignment, 0u) << "request " << i;
        std::memset(at, static_cast<int>(i + 1), request.bytes);
        given.push_back({at, request.bytes});
    }
    for (std::size_t i = 0; i < given.size(); ++i) {
        for (std::size_t b = 0; b < given[i].bytes; ++b) {
            if (given[i].at[b] != static_cast<std::byte>(i + 1)) {
                ADD_FAILURE() << "request " << i << " was overwritten at byte " << b;
                break;
            }
        }
    }
    return given;
}

TEST(NodeArenaTest, PiecesAreAlignedAndApartAcrossBlocks) {
    // A first block far smaller than the requests, so that most of them open new blocks.
    auto arena = NodeArena::Create(0);
    AllocateAll(*arena);
}

TEST(NodeArenaTest, AResetArenaHandsOutTheSameMemoryAgain) {
    auto arena = NodeArena::Create(0);
    std::vector<Given> first = AllocateAll(*arena);
    arena->Reset();
    std::vector<Given> second = AllocateAll(*arena);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (kRequests[i].bytes > 0) {
            EXPECT_EQ(first[i].at, second[i].at) << "request " << i;
        }
    }
}

TEST(NodeArenaTest, ContainersTakeTheirMemoryFromTheArena) {
    auto arena = NodeArena::Create(1 << 16);
    std::pmr::vector<int> numbers(arena->Memory());
    for (int i = 0; i < 1000; ++i)
        numbers.push_back(i);
    // The vector's memory lies in the arena's first block, right after the probe before it.
    auto* probe = static_cast<std::byte*>(arena->Allocate(1, 1));
    auto* data = reinterpret_cast<std::byte*>(numbers.data());
    EXPECT_LT(data, probe);
    EXPECT_LT(probe - data, 1 << 16);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(numbers[static_cast<std::size_t>(i)], i);
}

TEST(NodeArenaTest, AnArenaThatWentIsTheSpareOfTheNextParseThatFitsIt) {
    // Whatever an earlier test left as the spare is held out of the way.
    auto earlier = NodeArena::Create(0);

    void* smallFirst = nullptr;
    void* largeFirst = nullptr;
    {
        auto small = NodeArena::Create(1 << 12);
        auto large = NodeArena::Create(1 << 20);
        smallFirst = small->Allocate(64, 8);
        largeFirst = large->Allocate(64, 8);
    }
    // Of the two that went, the larger stayed; a parse that fits it starts in its memory.
    auto again = NodeArena::Create(1 << 16);
    EXPECT_EQ(again->Allocate(64, 8), largeFirst);
    EXPECT_NE(largeFirst, smallFirst);
    // Taken, it is no one's spare: the next parse gets an arena of its own...
    auto other = NodeArena::Create(1 << 16);
    EXPECT_NE(other->Allocate(64, 8), largeFirst);
    other.reset();
    // ...and one that needs more than the spare holds does not take it.
    again.reset();
    auto larger = NodeArena::Create(1 << 21);
    EXPECT_NE(larger->Allocate(64, 8), largeFirst);
    EXPECT_GE(larger->Capacity(), std::size_t{1} << 21);
}

}  // namespace
}  // namespace lumexo
