// Value data of every type, with any name, stored in the registry and read back: the bytes and
// type read are the ones stored (whole, by enumeration, and as ERROR_MORE_DATA with a buffer one
// byte short), and the value carried through a .reg file and the value text of lumexo-reg keeps
// them too.
//
// Input: one byte picking the type (the known ones and a few others), one byte for the length
// of the name in code units, the name (UTF-16LE), then the data.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_folder.h"
#include "platform/base/process_environment.h"
#include "platform/registry/registry.h"
#include "platform/registry/tool/reg_file.h"
#include "platform/registry/tool/value_text.h"

namespace {

using namespace lumexo;
using namespace lumexo::reg_tool;

constexpr DWORD kTypes[] = {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ,
                            5,        11,     0x7fff,        0xffffffff};

HKEY Key() {
    static HKEY key = [] {
        HKEY created = kNullHKey;
        if (RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Fuzz", 0, KEY_ALL_ACCESS, &created) !=
            ERROR_SUCCESS)
            std::abort();
        return created;
    }();
    return key;
}

void ThroughRegFile(const std::u16string& name, DWORD type, const std::vector<std::uint8_t>& data) {
    // Filled in place: GCC 12 at -O3 takes the braced temporary's strings for uninitialised.
    RegFile file;
    RegFileKey& key = file.keys.emplace_back();
    key.key = {HKEY_CURRENT_USER, u"Software\\Fuzz"};
    key.values.push_back({name, false, type, data});
    RegFile again;
    std::string error;
    if (!ParseRegFile(WriteRegFile(file), &again, &error))
        std::abort();  // any value the registry holds can be exported and imported
    if (again.keys.size() != 1 || again.keys[0].values.size() != 1)
        std::abort();
    const RegFileValue& value = again.keys[0].values[0];
    if (value.name != name || value.type != type || value.data != data)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Each input is a transaction: in memory-backed storage where there is some.
    ::setenv(kEnvHome, fuzz::MakeFuzzFolder("registry").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2)
        return 0;
    DWORD type = kTypes[bytes[0] % std::size(kTypes)];
    std::size_t nameLength = std::min<std::size_t>(bytes[1], (size - 2) / 2);
    std::u16string name;
    for (std::size_t i = 0; i < nameLength; ++i)
        name += static_cast<char16_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
    std::vector<std::uint8_t> data(bytes + 2 + 2 * nameLength, bytes + size);

    HKEY key = Key();
    LSTATUS set = RegSetValueEx(key, name, type, data.data(), static_cast<DWORD>(data.size()));
    if (set != ERROR_SUCCESS) {
        if (set == ERROR_INVALID_PARAMETER)
            return 0;  // a name the registry refuses
        std::abort();
    }
    DWORD readType = 0;
    DWORD readSize = 0;
    if (RegQueryValueEx(key, name, &readType, nullptr, &readSize) != ERROR_SUCCESS ||
        readType != type || readSize != data.size())
        std::abort();
    std::vector<std::uint8_t> read(readSize + 1);
    readSize = static_cast<DWORD>(read.size());
    if (RegQueryValueEx(key, name, &readType, read.data(), &readSize) != ERROR_SUCCESS ||
        readSize != data.size() || !std::equal(data.begin(), data.end(), read.begin()))
        std::abort();
    if (!data.empty()) {
        DWORD shortSize = static_cast<DWORD>(data.size() - 1);
        if (RegQueryValueEx(key, name, nullptr, read.data(), &shortSize) != ERROR_MORE_DATA ||
            shortSize != data.size())
            std::abort();
    }
    std::u16string enumerated;
    readSize = static_cast<DWORD>(read.size());
    if (RegEnumValue(key, 0, &enumerated, &readType, read.data(), &readSize) != ERROR_SUCCESS ||
        enumerated != name || readType != type || readSize != data.size() ||
        !std::equal(data.begin(), data.end(), read.begin()))
        std::abort();
    if (RegDeleteValue(key, name) != ERROR_SUCCESS)
        std::abort();

    ThroughRegFile(name, type, data);

    // The command-line forms: binary and DWORD data read back exactly; text is shown up to its
    // terminator, so what is read back is that text with one terminator.
    std::u16string shown = FormatValueData(type, data);
    std::vector<std::uint8_t> parsed;
    std::string error;
    bool parsedOk = ParseValueData(type, shown, &parsed, &error);
    if ((type == REG_BINARY || type == REG_NONE) && (!parsedOk || parsed != data))
        std::abort();
    if (type == REG_DWORD && data.size() == 4 && (!parsedOk || parsed != data))
        std::abort();
    return 0;
}
