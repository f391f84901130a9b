#pragma once
// Helpers shared by the XML tests: the data folder, files and the test modules.

#include <unistd.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/support/temp_profile.h"

namespace lumexo::test {

inline std::string XmlDataPath(std::string_view name) {
    return std::string(LUMEXO_XML_TEST_DATA) + "/" + std::string(name);
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ExecutablePath() {
    char buffer[4096];
    ssize_t size = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return size > 0 ? std::string(buffer, static_cast<size_t>(size)) : std::string();
}

inline std::string ResourceModulePath() {
    return BinDirectory() + "/XmlTestResources.dll";
}

}  // namespace lumexo::test
