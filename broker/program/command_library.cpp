#include "broker/program/command_library.h"

#include "platform/system/module.h"

namespace lumexo {

bool ExecuteInCommandLibrary(const BrokerRequest& request) {
    // The folder is fixed when the program is built (LUMEXO_BROKER_COMMAND_FOLDER): the one
    // the platform's shared libraries are in, so no folder of the request's world is trusted.
    HMODULE library = LoadLibrary(std::u16string(LUMEXO_BROKER_COMMAND_FOLDER) + u"/" +
                                  LUMEXO_BROKER_COMMAND_LIBRARY);
    if (!library)
        return false;
    auto execute = GetProcAddressAs<BrokerCommandEntry>(library, kBrokerCommandEntry);
    // The library stays loaded: the program ends right after the request, and the libraries
    // below it may have started threads of their own.
    return execute && execute(&request);
}

}  // namespace lumexo
