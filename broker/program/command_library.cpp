#include "broker/program/command_library.h"

#include "platform/system/module.h"

namespace lumexo {

namespace {

// The folder of the platform library that holds this function.
std::u16string PlatformLibraryFolder() {
    const auto* inPlatform = reinterpret_cast<const void*>(&GetModuleFileName);
    HMODULE platform = GetModuleHandleFromAddress(inPlatform);
    if (!platform)
        return {};
    std::u16string path = GetModuleFileName(platform);
    const std::size_t cut = path.find_last_of(u'/');
    return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

}  // namespace

bool ExecuteInCommandLibrary(const BrokerRequest& request) {
    const std::u16string folder = PlatformLibraryFolder();
    if (folder.empty())
        return false;
    HMODULE library = LoadLibrary(folder + u"/" + LUMEXO_BROKER_COMMAND_LIBRARY);
    if (!library)
        return false;
    auto execute = GetProcAddressAs<BrokerCommandEntry>(library, kBrokerCommandEntry);
    // The library stays loaded: the program ends right after the request, and the libraries
    // below it may have started threads of their own.
    return execute && execute(&request);
}

}  // namespace lumexo
