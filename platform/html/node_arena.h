#pragma once
// Memory for the nodes that one parse makes.
//
// A page of a megabyte has tens of thousands of nodes; taking each from the general heap costs
// as much as parsing it. The nodes of one parse are taken from one arena instead, in large
// blocks, and nothing of it is returned before the arena goes: the nodes of a page are made
// together and, but for the few a caller keeps or a script removes, go together.
//
// Nodes stay ordinary shared pointers. Each node's allocator holds the arena, so the arena
// lives as long as the last node made from it, whatever happens to the document: a node a
// caller keeps after the document has gone remains valid. Nodes made one at a time
// (CreateElement, an option added by a script) come from the general heap as before.
//
// Allocation happens on the thread that parses; a node may be released on any thread (the
// arena's count is atomic and releasing a node frees nothing by itself).

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <utility>

namespace lumexo {

class NodeArena {
  public:
    // `expectedBytes`: what the parse is likely to need, so that the first block fits most
    // pages whole.
    static std::shared_ptr<NodeArena> Create(std::size_t expectedBytes) {
        return std::shared_ptr<NodeArena>(new NodeArena(expectedBytes));
    }
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    void* Allocate(std::size_t bytes, std::size_t alignment) {
        return m_memory.allocate(bytes, alignment);
    }

  private:
    explicit NodeArena(std::size_t expectedBytes)
        : m_memory(expectedBytes < kMinimumBlock ? kMinimumBlock : expectedBytes,
                   std::pmr::new_delete_resource()) {}

    static constexpr std::size_t kMinimumBlock = 4096;

    std::pmr::monotonic_buffer_resource m_memory;
};

// The allocator std::allocate_shared stores with each node (and uses for its control block).
template <typename T>
class NodeArenaAllocator {
  public:
    using value_type = T;

    explicit NodeArenaAllocator(std::shared_ptr<NodeArena> arena) : m_arena(std::move(arena)) {}
    template <typename U>
    NodeArenaAllocator(const NodeArenaAllocator<U>& other) : m_arena(other.Arena()) {}

    T* allocate(std::size_t count) {
        return static_cast<T*>(m_arena->Allocate(count * sizeof(T), alignof(T)));
    }
    // The arena's memory is given back all at once, when the arena goes.
    void deallocate(T*, std::size_t) noexcept {}

    const std::shared_ptr<NodeArena>& Arena() const { return m_arena; }

    template <typename U>
    bool operator==(const NodeArenaAllocator<U>& other) const {
        return m_arena == other.Arena();
    }

  private:
    std::shared_ptr<NodeArena> m_arena;
};

// A node of type `Node` made in `arena`.
template <typename Node, typename... Args>
std::shared_ptr<Node> MakeArenaNode(const std::shared_ptr<NodeArena>& arena, Args&&... args) {
    return std::allocate_shared<Node>(NodeArenaAllocator<Node>(arena), std::forward<Args>(args)...);
}

}  // namespace lumexo
