#include "broker/program/broker_command_line.h"

namespace lumexo {
namespace {

struct CommandForm {
    std::u16string_view word;
    BrokerCommand command;
    int argumentCount;
};

// In the order the words are tried.
constexpr CommandForm kCommands[] = {
    {u"-copy", BrokerCommand::kCopy, 2},
    {u"-move", BrokerCommand::kMove, 2},
    {u"-mkdir", BrokerCommand::kMakeDirectory, 1},
    {u"-delete", BrokerCommand::kDelete, 1},
    {u"-remove", BrokerCommand::kRemove, 1},
    {u"-recycle", BrokerCommand::kRecycle, 1},
    {u"-proxy", BrokerCommand::kProxy, 1},
    {u"-proxyoff", BrokerCommand::kProxyOff, 0},
    {u"-regsavestring", BrokerCommand::kRegSaveString, 3},
    {u"-regsaveint", BrokerCommand::kRegSaveInt, 3},
    {u"-regdelete", BrokerCommand::kRegDelete, 2},
    {u"-setzap", BrokerCommand::kSetZoneActionPolicies, 2},
};

size_t SkipSpaces(std::u16string_view line, size_t pos) {
    while (pos < line.size() && line[pos] == u' ')
        ++pos;
    return pos;
}

// Reads one argument at `pos`; `last` says whether an unquoted one runs to the end of the
// line. Moves `pos` behind it.
std::optional<std::u16string> ReadArgument(std::u16string_view line, size_t& pos, bool last) {
    if (pos >= line.size())
        return std::nullopt;
    std::u16string_view argument;
    if (line[pos] == u'"') {
        size_t close = line.find(u'"', pos + 1);
        if (close == std::u16string_view::npos)
            return std::nullopt;
        argument = line.substr(pos + 1, close - pos - 1);
        pos = close + 1;
    } else if (last) {
        argument = line.substr(pos);
        pos = line.size();
    } else {
        size_t space = line.find(u' ', pos);
        if (space == std::u16string_view::npos)
            space = line.size();
        argument = line.substr(pos, space - pos);
        pos = space;
    }
    if (argument.size() > kBrokerMaxArgumentLength)
        return std::nullopt;
    return std::u16string(argument);
}

}  // namespace

std::optional<BrokerRequest> ParseBrokerCommandLine(std::u16string_view line) {
    for (const CommandForm& form : kCommands) {
        if (!line.starts_with(form.word))
            continue;
        if (line.size() > form.word.size() && line[form.word.size()] != u' ')
            continue;
        BrokerRequest request{form.command, {}};
        size_t pos = form.word.size();
        for (int i = 0; i < form.argumentCount; ++i) {
            pos = SkipSpaces(line, pos);
            auto argument = ReadArgument(line, pos, i + 1 == form.argumentCount);
            if (!argument)
                return std::nullopt;
            request.arguments.push_back(std::move(*argument));
        }
        return request;
    }
    return std::nullopt;
}

std::u16string_view BrokerCommandWord(BrokerCommand command) {
    for (const CommandForm& form : kCommands) {
        if (form.command == command)
            return form.word;
    }
    return {};
}

}  // namespace lumexo
