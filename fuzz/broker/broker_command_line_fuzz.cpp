// Feeds arbitrary bytes, read as Windows-1252 text like the broker's own command line, to the
// command-line parser and checks the invariants of what it accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "broker/program/broker_command_line.h"
#include "platform/base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string line =
        lumexo::AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    auto request = lumexo::ParseBrokerCommandLine(line);
    if (!request)
        return 0;
    if (!line.starts_with(lumexo::BrokerCommandWord(request->command)))
        std::abort();
    for (const auto& argument : request->arguments) {
        if (argument.size() > lumexo::kBrokerMaxArgumentLength)
            std::abort();
    }
    return 0;
}
