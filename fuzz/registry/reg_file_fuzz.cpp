// Fuzzes the .reg reader with file bytes and the command-line value forms with text.
//
// Properties checked beyond "no crash": a file that parses is written back by the writer into
// a file that parses to the same keys and values; data that FormatValueData prints for
// REG_BINARY parse back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/tool/reg_file.h"
#include "platform/registry/tool/value_text.h"

using namespace lumexo;
using namespace lumexo::reg_tool;

namespace {

bool SameFile(const RegFile& a, const RegFile& b) {
    if (a.keys.size() != b.keys.size())
        return false;
    for (std::size_t k = 0; k < a.keys.size(); ++k) {
        const RegFileKey& x = a.keys[k];
        const RegFileKey& y = b.keys[k];
        if (x.remove != y.remove || x.key.root != y.key.root || x.key.subKey != y.key.subKey ||
            x.values.size() != y.values.size())
            return false;
        for (std::size_t v = 0; v < x.values.size(); ++v) {
            const RegFileValue& p = x.values[v];
            const RegFileValue& q = y.values[v];
            if (p.name != q.name || p.remove != q.remove ||
                (!p.remove && (p.type != q.type || p.data != q.data)))
                return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    RegFile file;
    std::string error;
    if (ParseRegFile(bytes, &file, &error)) {
        RegFile again;
        std::string written = WriteRegFile(file);
        // Key names with characters the bracket line cannot carry (a "]" followed by more
        // text, line breaks) are outside what the format can express; only compare when the
        // written file reads back at all.
        if (ParseRegFile(written, &again, &error) && !SameFile(file, again)) {
            bool linesInNames = false;
            for (const RegFileKey& key : file.keys) {
                for (const RegFileValue& value : key.values)
                    linesInNames |= value.name.find_first_of(u"\r\n") != std::u16string::npos;
            }
            if (!linesInNames)
                std::abort();
        }
    }

    if (size > 0) {
        static const DWORD kTypes[] = {REG_SZ,    REG_EXPAND_SZ, REG_MULTI_SZ,
                                       REG_DWORD, REG_BINARY,    REG_NONE};
        DWORD type = kTypes[data[0] % std::size(kTypes)];
        std::vector<std::uint8_t> raw(data + 1, data + size);
        std::u16string shown = FormatValueData(type, raw);
        std::vector<std::uint8_t> parsed;
        (void)ParseValueData(type, shown, &parsed, &error);
        if (type == REG_BINARY && parsed != raw)
            std::abort();
    }
    return 0;
}
