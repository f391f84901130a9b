#include "proxy/http/download_buffer.h"

#include <unistd.h>
#include <algorithm>
#include <cstring>

#include "platform/base/text.h"
#include "platform/system/temp_files.h"

namespace lumexo {

DownloadBuffer::DownloadBuffer(int requestedSize)
    : m_memoryLimit(std::min(requestedSize, kMaxMemory)) {}

DownloadBuffer::~DownloadBuffer() {
    if (m_file)
        std::fclose(m_file);
    if (!m_tempPath.empty())
        ::unlink(Utf16ToUtf8(m_tempPath).c_str());
}

void DownloadBuffer::AddRef() {
    __atomic_add_fetch(&m_refCount, 1, __ATOMIC_ACQ_REL);
}

void DownloadBuffer::Release() {
    if (__atomic_sub_fetch(&m_refCount, 1, __ATOMIC_ACQ_REL) == 0)
        delete this;
}

bool DownloadBuffer::Append(const void* bytes, int count) {
    if (count <= 0)
        return count == 0;
    if (m_file) {
        if (std::fwrite(bytes, 1, static_cast<size_t>(count), m_file) !=
            static_cast<size_t>(count)) {
            std::fclose(m_file);
            m_file = nullptr;
            return false;
        }
        m_size += count;
        return true;
    }
    // The vector grows by doubling, or to the needed size when doubling is not enough.
    size_t needed = static_cast<size_t>(m_size) + static_cast<size_t>(count);
    if (needed > m_memory.capacity())
        m_memory.reserve(std::max(needed, m_memory.capacity() * 2));
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    m_memory.insert(m_memory.end(), first, first + count);
    m_size += count;
    if (m_size > m_memoryLimit)
        return MoveToFile();
    return true;
}

bool DownloadBuffer::MoveToFile() {
    std::optional<TempFile> temp = OpenTempFile(u"dpt", FileMode::Binary);
    if (!temp)
        return false;
    m_tempPath = temp->path;
    m_file = temp->file.release();
    if (std::fwrite(m_memory.data(), 1, m_memory.size(), m_file) != m_memory.size()) {
        std::fclose(m_file);
        m_file = nullptr;
        return false;
    }
    std::vector<std::uint8_t>().swap(m_memory);
    return true;
}

bool DownloadBuffer::LoadFileIntoMemory() {
    std::fclose(m_file);
    m_file = nullptr;
    std::optional<std::string> content = ReadWholeFile(m_tempPath);
    if (!content)
        return false;
    m_memory.assign(content->begin(), content->end());
    m_size = static_cast<int>(m_memory.size());
    // The body lives in memory from now on; the file has served its purpose.
    ::unlink(Utf16ToUtf8(m_tempPath).c_str());
    m_tempPath.clear();
    return true;
}

int DownloadBuffer::CopyOut(void* destination, int capacity) {
    if (m_file && !LoadFileIntoMemory())
        return -1;
    if (!destination)
        return m_size;
    if (m_size == 0 || capacity < m_size)
        return -1;
    std::memcpy(destination, m_memory.data(), static_cast<size_t>(m_size));
    return m_size;
}

}  // namespace lumexo
