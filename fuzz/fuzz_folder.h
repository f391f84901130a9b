#pragma once
// A private folder for one fuzzing process, in memory-backed storage where there is some (each
// input may write a transaction or a file), removed when the process exits. Aborts when no
// folder can be made: a target without one would test nothing.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace lumexo::fuzz {

inline const std::string& MakeFuzzFolder(std::string_view name) {
    static std::string made;
    for (const char* base : {"/dev/shm", "/tmp"}) {
        std::string pattern = std::string(base) + "/lumexo-fuzz-" + std::string(name) + "-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            made = pattern;
            break;
        }
    }
    if (made.empty())
        std::abort();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    return made;
}

}  // namespace lumexo::fuzz
