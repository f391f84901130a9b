#include "toolband/engine/command_set.h"

#include <algorithm>

#include "toolband/engine/command.h"

namespace lumexo {

CommandSetC::CommandSetC() = default;

CommandSetC::~CommandSetC() = default;

CommandI* CommandSetC::FindCommand(std::string_view name) const {
    auto it = m_commands.find(name);
    return it == m_commands.end() ? nullptr : it->second.get();
}

std::unique_ptr<CommandI> CommandSetC::AddCommand(std::unique_ptr<CommandI> command) {
    if (!command || FindCommand(command->GetName()))
        return command;
    const std::string name = command->GetName();
    m_names.push_back(name);
    m_commands.emplace(name, std::move(command));
    return nullptr;
}

bool CommandSetC::RemoveCommand(CommandI* command) {
    if (!command)
        return false;
    auto it = m_commands.find(command->GetName());
    if (it == m_commands.end() || it->second.get() != command)
        return false;
    auto name = std::find(m_names.begin(), m_names.end(), it->first);
    if (name != m_names.end())
        m_names.erase(name);
    m_commands.erase(it);  // deletes the command
    return true;
}

}  // namespace lumexo
