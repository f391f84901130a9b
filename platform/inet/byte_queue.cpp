#include "platform/inet/byte_queue.h"

#include <algorithm>
#include <cstring>

namespace lumexo::inet {

void ByteQueue::Append(const char* data, std::size_t count) {
    m_size += count;
    while (count > 0) {
        if (m_blocks.empty() || m_blocks.back().end == kBlockBytes) {
            Block block;
            if (!m_spares.empty()) {
                block.bytes = std::move(m_spares.back());
                m_spares.pop_back();
            } else {
                block.bytes.reset(new char[kBlockBytes]);
            }
            m_blocks.push_back(std::move(block));
        }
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
            m_spares.push_back(std::move(first.bytes));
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
