#include "toolband/engine/module_path.h"

namespace lumexo {
namespace {

struct ModulePaths {
    std::u16string path;
    std::u16string directory;
};

ModulePaths& Paths() {
    static ModulePaths paths;
    return paths;
}

}  // namespace

void RecordModulePath(std::u16string_view path) {
    ModulePaths& paths = Paths();
    paths.path = path;
    const std::size_t slash = path.rfind(u'/');
    paths.directory = slash == std::u16string_view::npos ? std::u16string()
                                                         : std::u16string(path.substr(0, slash));
}

const std::u16string& ModulePath() {
    return Paths().path;
}

const std::u16string& ModuleDirectory() {
    return Paths().directory;
}

}  // namespace lumexo
