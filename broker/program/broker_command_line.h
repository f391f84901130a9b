#pragma once
// The broker program's command line: one command word and its arguments.
//
//   line     := word (" "+ argument)*        the word must be followed by a space or the end
//   argument := '"' any-but-quote* '"'        closed; no escape, so it holds no quotation mark
//             | unquoted                      the last argument runs to the end of the line,
//                                             spaces included; an earlier one to the next space
//
// Words are tried in table order and must match case-sensitively ("-proxy" does not match a
// line that starts with "-proxyoff"). Each argument holds at most 1023 characters. Text after
// the last argument's closing quotation mark is ignored, as is everything after "-proxyoff".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumexo {

enum class BrokerCommand {
    kCopy,
    kMove,
    kMakeDirectory,
    kDelete,
    kRemove,
    kRecycle,
    kProxy,
    kProxyOff,
    kRegSaveString,
    kRegSaveInt,
    kRegDelete,
    kSetZoneActionPolicies,
};

struct BrokerRequest {
    BrokerCommand command;
    std::vector<std::u16string> arguments;
};

inline constexpr size_t kBrokerMaxArgumentLength = 1023;

// The request of a command line, or nothing when the line matches no command or its
// arguments are missing, unclosed or too long.
std::optional<BrokerRequest> ParseBrokerCommandLine(std::u16string_view line);

// The command word of a command ("-copy", ...).
std::u16string_view BrokerCommandWord(BrokerCommand command);

}  // namespace lumexo
