// lumexo-msibuild SOURCE SOURCE_FOLDER OUTPUT
//
// Builds an installer package from its table text (package_source.h), taking the files'
// bytes from SOURCE_FOLDER. Exit code 0, or 1 with the reason on standard error.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/installer/package.h"
#include "platform/installer/package_source.h"

int main(int argc, char** argv) {
    using namespace lumexo::installer;
    if (argc != 4) {
        std::fprintf(stderr, "usage: lumexo-msibuild SOURCE SOURCE_FOLDER OUTPUT\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in && !in.eof()) {
        std::fprintf(stderr, "lumexo-msibuild: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string error;
    auto package = ParsePackageSource(text, argv[2], &error);
    if (package)
        error = WritePackage(argv[3], *package);
    if (!error.empty()) {
        std::fprintf(stderr, "lumexo-msibuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
