#include "platform/base/ref_counted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace lumexo {
namespace {

std::atomic<int> g_destroyed{0};

class Counted final : public RefCounted<Counted> {
  public:
    explicit Counted(int value) : value(value) {}
    ~Counted() { g_destroyed.fetch_add(1); }
    int value;
};

TEST(RefPtrTest, CopiesShareTheObjectAndTheLastOwnerDestroysIt) {
    g_destroyed = 0;
    RefPtr<Counted> first = MakeRef<Counted>(7);
    EXPECT_EQ(first->ReferenceCount(), 1);
    {
        RefPtr<Counted> copy = first;
        RefPtr<Counted> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(moved.Get(), first.Get());
        EXPECT_EQ(first->ReferenceCount(), 2);
        moved = moved;  // self-assignment keeps the reference
        EXPECT_EQ(first->ReferenceCount(), 2);
    }
    EXPECT_EQ(first->ReferenceCount(), 1);
    EXPECT_EQ(g_destroyed, 0);
    first.Reset();
    EXPECT_EQ(g_destroyed, 1);
}

TEST(RefPtrTest, AdoptTakesTheFirstReferenceAndDetachGivesItBack) {
    g_destroyed = 0;
    Counted* raw = new Counted(1);
    RefPtr<Counted> owner = RefPtr<Counted>::Adopt(raw);
    EXPECT_EQ(raw->ReferenceCount(), 1);
    Counted* detached = owner.Detach();
    EXPECT_FALSE(owner);
    EXPECT_EQ(g_destroyed, 0);
    RefPtr<Counted>::Adopt(detached);  // dropped at once
    EXPECT_EQ(g_destroyed, 1);
}

TEST(RefPtrTest, OwnersReleasingOnManyThreadsDestroyTheObjectOnce) {
    g_destroyed = 0;
    for (int round = 0; round < 50; ++round) {
        RefPtr<Counted> shared = MakeRef<Counted>(round);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([copy = shared]() mutable {
                for (int j = 0; j < 100; ++j) {
                    RefPtr<Counted> local = copy;
                    ASSERT_GE(local->ReferenceCount(), 2);
                }
                copy.Reset();
            });
        shared.Reset();
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(g_destroyed, round + 1);
    }
}

}  // namespace
}  // namespace lumexo
