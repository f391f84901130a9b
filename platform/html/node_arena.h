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
// A parsed node's text, attributes and list of children lie in the arena as well, so a parse
// makes no heap allocation per node and tearing its tree down frees nothing node by node.
// Containers of a parsed node that grow later (a script appending children) grow in the
// arena; what they leave behind is returned with the arena, so growth costs at most the
// usual doubling.
//
// When the last node of a parse has gone, the arena is worth keeping: the document that
// loads page after page hands it to its next parse (Reset), whose nodes then take memory that
// is already in place instead of fresh pages. The blocks stay until the arena goes. An arena
// that goes with its document (a browser makes a new document per page) is kept as the one
// spare of the process, up to kMostSpareBytes, and the next parse that fits it starts there:
// a page after a page then takes no fresh memory either, whatever the layout of the page
// before did to the heap meanwhile.
//
// Allocation happens on the thread that parses; a node may be released on any thread (the
// arena's count is atomic and releasing a node frees nothing by itself).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace lumexo {

class NodeArena final : public std::pmr::memory_resource {
  public:
    // `expectedBytes`: what the parse is likely to need, so that the first block fits most
    // pages whole.
    // The spare arena when it holds `expectedBytes`, else a new one.
    static std::shared_ptr<NodeArena> Create(std::size_t expectedBytes) {
        std::unique_ptr<NodeArena> arena = TakeSpare(expectedBytes);
        if (arena)
            arena->Reset();
        else
            arena.reset(new NodeArena(expectedBytes));
        return std::shared_ptr<NodeArena>(arena.release(), &KeepAsSpare);
    }

    // The memory of an arena kept for the next parse: at most this much stays with the process.
    static constexpr std::size_t kMostSpareBytes = 64 * 1024 * 1024;

    // The bytes of all the arena's blocks.
    std::size_t Capacity() const {
        std::size_t total = 0;
        for (const Block& block : m_blocks)
            total += block.size;
        return total;
    }
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    void* Allocate(std::size_t bytes, std::size_t alignment) {
        std::uintptr_t at = (m_at + (alignment - 1)) & ~static_cast<std::uintptr_t>(alignment - 1);
        if (at + bytes > m_end || at < m_at || m_end == 0)
            return AllocateInNextBlock(bytes, alignment);
        m_at = at + bytes;
        return reinterpret_cast<void*>(at);
    }
    // Room for `count` code units of a node's text.
    char16_t* AllocateText(std::size_t count) {
        return static_cast<char16_t*>(Allocate(count * sizeof(char16_t), alignof(char16_t)));
    }
    // For the containers of a parsed node (its children, its attributes): what they take
    // comes from the arena too, and what they give back stays there until the arena goes.
    std::pmr::memory_resource* Memory() { return this; }

    // Makes all the arena's memory free again, keeping its blocks. Only for an arena that no
    // node uses any more: its owner holds the only reference.
    void Reset() {
        m_block = 0;
        EnterBlock();
    }

  private:
    struct Block {
        std::unique_ptr<std::byte[]> memory;
        std::size_t size;
    };

    explicit NodeArena(std::size_t expectedBytes)
        : m_firstBlockSize(std::max(expectedBytes, kMinimumBlock)) {}

    struct SpareSlot {
        std::mutex mutex;
        std::unique_ptr<NodeArena> arena;
    };
    static SpareSlot& Spare() {
        static SpareSlot* slot = new SpareSlot;  // never destroyed: arenas may go at exit
        return *slot;
    }
    static std::unique_ptr<NodeArena> TakeSpare(std::size_t expectedBytes) {
        SpareSlot& spare = Spare();
        std::lock_guard<std::mutex> lock(spare.mutex);
        if (!spare.arena || spare.arena->Capacity() < expectedBytes)
            return nullptr;
        return std::move(spare.arena);
    }
    // The deleter of every arena: runs on whichever thread released its last node. The larger
    // of the spare and the arena that went is kept.
    static void KeepAsSpare(NodeArena* gone) {
        std::unique_ptr<NodeArena> arena(gone);
        const std::size_t capacity = arena->Capacity();
        if (capacity > kMostSpareBytes)
            return;
        SpareSlot& spare = Spare();
        std::lock_guard<std::mutex> lock(spare.mutex);
        if (!spare.arena || spare.arena->Capacity() < capacity)
            std::swap(spare.arena, arena);
        // `arena` (the smaller one) is freed after the lock is released.
    }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        return Allocate(bytes, alignment);
    }
    // The arena's memory is given back all at once, when the arena goes.
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    // The next block that holds `bytes`: one kept from before, else a new one, twice the size
    // of the last (or larger, for one large request).
    void* AllocateInNextBlock(std::size_t bytes, std::size_t alignment) {
        const std::size_t needed = bytes + alignment;
        if (needed < bytes)
            throw std::bad_alloc();
        std::size_t next = m_blocks.empty() ? 0 : m_block + 1;
        while (next < m_blocks.size() && m_blocks[next].size < needed)
            ++next;
        if (next >= m_blocks.size()) {
            std::size_t size = m_blocks.empty() ? m_firstBlockSize : m_blocks.back().size * 2;
            size = std::max(size, needed);
            m_blocks.push_back({std::unique_ptr<std::byte[]>(new std::byte[size]), size});
            next = m_blocks.size() - 1;
        }
        m_block = next;
        EnterBlock();
        return Allocate(bytes, alignment);
    }

    void EnterBlock() {
        if (m_block >= m_blocks.size()) {
            m_at = m_end = 0;
            return;
        }
        m_at = reinterpret_cast<std::uintptr_t>(m_blocks[m_block].memory.get());
        m_end = m_at + m_blocks[m_block].size;
    }

    static constexpr std::size_t kMinimumBlock = 4096;

    std::size_t m_firstBlockSize;
    std::vector<Block> m_blocks;
    std::size_t m_block = 0;
    std::uintptr_t m_at = 0;
    std::uintptr_t m_end = 0;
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
