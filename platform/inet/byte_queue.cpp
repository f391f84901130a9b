#include "platform/inet/byte_queue.h"

#include <algorithm>
#include <cstring>

namespace lumexo::inet {
namespace {

// Enough for the fullest receive queue of one fast download (its pause mark), so a download
// that follows another reuses all of its memory; more stays with the allocator.
constexpr std::size_t kSharedPoolBlocks = 160;

}  // namespace

BlockPool& BlockPool::Shared() {
    static BlockPool* pool = new BlockPool(kSharedPoolBlocks);  // used until the process ends
    return *pool;
}

std::unique_ptr<char[]> BlockPool::Take() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_kept.empty()) {
            std::unique_ptr<char[]> block = std::move(m_kept.back());
            m_kept.pop_back();
            return block;
        }
    }
    return std::unique_ptr<char[]>(new char[kBlockBytes]);
}

void BlockPool::Give(std::unique_ptr<char[]> block) {
    if (!block)
        return;
    std::lock_guard lock(m_mutex);
    if (m_kept.size() < m_maxKept)
        m_kept.push_back(std::move(block));
    // else freed here, as the pool holds its bound
}

std::size_t BlockPool::KeptBlocks() const {
    std::lock_guard lock(m_mutex);
    return m_kept.size();
}

ByteQueue::~ByteQueue() {
    for (Block& block : m_blocks)
        m_pool.Give(std::move(block.bytes));
}

void ByteQueue::Append(const char* data, std::size_t count) {
    m_size += count;
    while (count > 0) {
        if (m_blocks.empty() || m_blocks.back().end == kBlockBytes)
            m_blocks.push_back(Block{m_pool.Take()});
        Block& last = m_blocks.back();
        const std::size_t n = std::min(count, kBlockBytes - last.end);
        std::memcpy(last.bytes.get() + last.end, data, n);
        last.end += n;
        data += n;
        count -= n;
    }
}

std::size_t ByteQueue::Take(char* out, std::size_t count) {
    std::size_t taken = 0;
    while (taken < count && !m_blocks.empty()) {
        Block& first = m_blocks.front();
        const std::size_t n = std::min(count - taken, first.end - first.begin);
        std::memcpy(out + taken, first.bytes.get() + first.begin, n);
        first.begin += n;
        taken += n;
        if (first.begin == first.end && (first.end == kBlockBytes || m_blocks.size() > 1)) {
            m_pool.Give(std::move(first.bytes));
            m_blocks.pop_front();
        } else if (first.begin == first.end) {
            first.begin = first.end = 0;  // the only block, emptied: refill it from the start
            break;
        }
    }
    m_size -= taken;
    return taken;
}

}  // namespace lumexo::inet
