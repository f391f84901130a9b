// A child process for the load tests: writes `count` values under HKCU\Software\Load (shared
// by every writer) and the same under its own subkey, reading each back at once. Exit code 0
// when every operation succeeded, 1 otherwise (the first failure on standard error).
//
//   registry-test-writer NAME COUNT

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/registry/registry.h"

using namespace lumexo;

namespace {

bool Check(LSTATUS status, const char* what, int index) {
    if (status == ERROR_SUCCESS)
        return true;
    std::fprintf(stderr, "%s %d failed with %ld: %s\n", what, index, status,
                 RegistryDiagnostic().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: registry-test-writer NAME COUNT\n");
        return 1;
    }
    const std::string name = argv[1];
    const int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        ScopedHKey shared;
        ScopedHKey own;
        if (!Check(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Load", 0, KEY_ALL_ACCESS,
                                  shared.Receive()),
                   "create shared", i) ||
            !Check(RegCreateKeyEx(HKEY_CURRENT_USER, U16("Software\\Load\\" + name), 0,
                                  KEY_ALL_ACCESS, own.Receive()),
                   "create own", i))
            return 1;
        const std::u16string valueName = U16(name + "-" + std::to_string(i));
        std::vector<std::uint8_t> data = RegDwordBytes(static_cast<DWORD>(i));
        if (!Check(RegSetValueEx(shared.Get(), valueName, REG_DWORD, data.data(), 4), "set shared",
                   i) ||
            !Check(RegSetValueEx(own.Get(), valueName, REG_DWORD, data.data(), 4), "set own", i))
            return 1;
        DWORD type = 0;
        std::uint8_t back[4] = {};
        DWORD size = sizeof back;
        if (!Check(RegQueryValueEx(shared.Get(), valueName, &type, back, &size), "read back", i))
            return 1;
        if (type != REG_DWORD || size != 4 || back[0] != data[0] || back[1] != data[1]) {
            std::fprintf(stderr, "value %d read back wrong\n", i);
            return 1;
        }
    }
    return 0;
}
