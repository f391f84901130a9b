#pragma once
// What a test may leave behind in this process and its profile, counted so that a suite can
// compare before and after: regular files below a folder, and this process's threads.

#include <cstddef>
#include <string>

namespace lumexo::test {

// Regular files anywhere below `folder`; 0 when it does not exist.
std::size_t FilesIn(const std::string& folder);
// The threads of this process now.
std::size_t ThreadCount();

}  // namespace lumexo::test
