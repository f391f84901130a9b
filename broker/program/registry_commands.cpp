#include "broker/program/registry_commands.h"

#include <optional>

#include "broker/client/broker_client.h"
#include "platform/base/text.h"

namespace lumexo {

bool IsRegistryCommand(BrokerCommand command) {
    return command == BrokerCommand::kRegSaveString || command == BrokerCommand::kRegSaveInt ||
           command == BrokerCommand::kRegDelete;
}

bool ExecuteRegistryCommand(const BrokerRequest& request) {
    const auto& a = request.arguments;
    switch (request.command) {
        case BrokerCommand::kRegSaveString:
            return WriteRegistryString(HKEY_CURRENT_USER, a[0], a[1], a[2], std::nullopt);
        case BrokerCommand::kRegSaveInt:
            return WriteRegistryDword(HKEY_CURRENT_USER, a[0], a[1],
                                      static_cast<DWORD>(IntegerOfText(a[2])), std::nullopt);
        case BrokerCommand::kRegDelete:
            return DeleteRegistryValue(HKEY_CURRENT_USER, a[0], a[1], std::nullopt);
        default:
            return false;
    }
}

}  // namespace lumexo
