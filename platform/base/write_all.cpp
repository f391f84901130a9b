#include "platform/base/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace lumexo {

bool WriteAll(int fd, const void* bytes, std::size_t count) {
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = ::write(fd, next, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        next += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace lumexo
