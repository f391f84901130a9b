#pragma once
// Command sets: the commands of the program, or of one plug-in, by name.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumexo {

class CommandI;

class CommandSetI {
  public:
    virtual ~CommandSetI() = default;
    // The names in the order the commands were added.
    virtual std::vector<std::string> GetCommandNames() const = 0;
    // The command of that name (exact comparison), or null.
    virtual CommandI* FindCommand(std::string_view name) const = 0;
    // The browser window is closing; called before a plug-in is unloaded.
    virtual void OnQuit() = 0;
};

// A set that owns its commands: removing one, or destroying the set, deletes them.
class CommandSetC : public CommandSetI {
  public:
    CommandSetC();
    ~CommandSetC() override;
    CommandSetC(const CommandSetC&) = delete;
    CommandSetC& operator=(const CommandSetC&) = delete;

    std::vector<std::string> GetCommandNames() const override { return m_names; }
    CommandI* FindCommand(std::string_view name) const override;
    void OnQuit() override {}

    // The same as FindCommand.
    CommandI* GetCommand(std::string_view name) const { return FindCommand(name); }
    // Takes the command unless the set already has one of its name; a refused command is
    // handed back untouched (neither added nor deleted), null means it was taken. A caller
    // that drops the answer lets a refused command go.
    std::unique_ptr<CommandI> AddCommand(std::unique_ptr<CommandI> command);
    // Removes the command (which must be this set's own) and deletes it; false otherwise.
    [[nodiscard]] bool RemoveCommand(CommandI* command);

  private:
    std::vector<std::string> m_names;
    std::map<std::string, std::unique_ptr<CommandI>, std::less<>> m_commands;
};

}  // namespace lumexo
