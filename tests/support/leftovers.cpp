#include "tests/support/leftovers.h"

#include <filesystem>
#include <system_error>

namespace lumexo::test {

std::size_t FilesIn(const std::string& folder) {
    std::error_code error;
    std::size_t count = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        count += it->is_regular_file();
    return count;
}

std::size_t ThreadCount() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

}  // namespace lumexo::test
