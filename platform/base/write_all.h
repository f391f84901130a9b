#pragma once
// Writing a whole buffer to a descriptor: write(2) may take part of it, or be interrupted by a
// signal, so every caller that needs all of it loops the same way.

#include <cstddef>

namespace lumexo {

// Writes all of `count` bytes to `fd`, going on after partial writes and EINTR. False with errno
// set when it cannot (EIO when the descriptor takes nothing without saying why).
[[nodiscard]] bool WriteAll(int fd, const void* bytes, std::size_t count);

}  // namespace lumexo
