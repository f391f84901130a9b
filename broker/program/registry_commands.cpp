#include "broker/program/registry_commands.h"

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
            return WriteRegistryStringDirectly(HKEY_CURRENT_USER, a[0], a[1], a[2]);
        case BrokerCommand::kRegSaveInt:
            return WriteRegistryDwordDirectly(HKEY_CURRENT_USER, a[0], a[1],
                                              static_cast<DWORD>(IntegerOfText(a[2])));
        case BrokerCommand::kRegDelete:
            return DeleteRegistryValueDirectly(HKEY_CURRENT_USER, a[0], a[1]);
        default:
            return false;
    }
}

}  // namespace lumexo
