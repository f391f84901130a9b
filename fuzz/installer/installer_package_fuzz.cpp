// The installer's readers over hostile input. The first byte picks the reader:
//   0  the bytes as a package file: what reads is written again and reads back the same
//   1  a cabinet: eight sizes (little-endian 64-bit, up to 4) and then the compressed bytes
//   2  the table text a package is built from (files come from a folder holding "a.bin")
//   3  the installer's command line (arguments separated by NUL bytes) and product versions

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_folder.h"
#include "platform/installer/cabinet.h"
#include "platform/installer/msiexec_command_line.h"
#include "platform/installer/package.h"
#include "platform/installer/package_source.h"
#include "platform/installer/product_version.h"

namespace {

using namespace lumexo::installer;

std::string g_folder;

bool SameRows(const Package& a, const Package& b) {
    if (a.properties != b.properties || a.files.size() != b.files.size() ||
        a.components.size() != b.components.size() || a.selfRegFiles != b.selfRegFiles)
        return false;
    for (std::size_t i = 0; i < a.files.size(); ++i) {
        if (a.files[i].file != b.files[i].file || a.files[i].bytes != b.files[i].bytes)
            return false;
    }
    return true;
}

void PackageFile(std::string_view bytes) {
    const std::string path = g_folder + "/package.msi";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    std::string error;
    std::optional<Package> package = ReadPackage(path, &error);
    if (!package) {
        if (error.empty())
            std::abort();  // a refusal always says why
        return;
    }
    const std::string again = g_folder + "/again.msi";
    if (!WritePackage(again, *package).empty())
        return;  // rows the writer refuses (files out of sequence order)
    std::optional<Package> reread = ReadPackage(again, &error);
    if (!reread || !SameRows(*package, *reread))
        std::abort();
}

void Cabinet(std::string_view bytes) {
    if (bytes.size() < 1)
        return;
    std::size_t count = static_cast<std::uint8_t>(bytes[0]) % 5;
    bytes.remove_prefix(1);
    std::vector<std::uint64_t> sizes;
    for (std::size_t i = 0; i < count && bytes.size() >= 8; ++i) {
        std::uint64_t size;
        std::memcpy(&size, bytes.data(), 8);
        sizes.push_back(size);
        bytes.remove_prefix(8);
    }
    std::span<const std::uint8_t> cabinet(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          bytes.size());
    auto files = ExpandCabinet(cabinet, sizes);
    if (!files)
        return;
    if (files->size() != sizes.size())
        std::abort();
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if ((*files)[i].size() != sizes[i])
            std::abort();
    std::vector<std::span<const std::uint8_t>> spans(files->begin(), files->end());
    if (ExpandCabinet(CompressCabinet(spans), sizes) != files)
        std::abort();
}

void SourceText(std::string_view text) {
    std::string error;
    std::optional<Package> package = ParsePackageSource(text, g_folder + "/source", &error);
    if (!package && error.empty())
        std::abort();
}

void CommandLine(std::string_view text) {
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string_view::npos)
            end = text.size();
        arguments.emplace_back(text.substr(start, end - start));
        (void)ParseProductVersion(arguments.back());
        start = end + 1;
    }
    std::string error;
    if (!ParseMsiexecCommandLine(arguments, &error) && error.empty())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = lumexo::fuzz::MakeFuzzFolder("installer");
    const std::string source = g_folder + "/source";
    if (::mkdir(source.c_str(), 0700) != 0)
        std::abort();
    if (std::FILE* file = std::fopen((source + "/a.bin").c_str(), "wb")) {
        std::fputs("file contents\n", file);
        std::fclose(file);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            PackageFile(rest);
            break;
        case 1:
            Cabinet(rest);
            break;
        case 2:
            SourceText(rest);
            break;
        default:
            CommandLine(rest);
            break;
    }
    return 0;
}
