#include "broker/program/broker_program.h"

#include "broker/client/broker_client.h"
#include "broker/program/registry_commands.h"
#include "platform/base/text.h"
#include "platform/system/file_operations.h"
#include "platform/system/recycle_bin.h"
#include "platform/urlmon/zone_manager.h"
#include "proxy/browser_proxy_settings.h"

namespace lumexo {
namespace {

bool CopyCommand(const std::u16string& source, const std::u16string& target) {
    return CopyFile(source, target, IfTargetExists::kOverwrite);
}

bool MoveCommand(const std::u16string& source, const std::u16string& target) {
    return MoveFileReplacing(source, target);
}

}  // namespace

bool MakeDirectoryPath(std::u16string_view path) {
    if (FileExists(path))
        return true;
    std::u16string parent(path);
    while (!parent.empty() && (parent.back() == u'\\' || parent.back() == u'/'))
        parent.pop_back();
    size_t cut = parent.find_last_of(u"\\/");
    if (cut == std::u16string::npos)
        return false;
    parent.resize(cut);
    // The root folder itself needs no creation.
    if (!parent.empty() && !MakeDirectoryPath(parent))
        return false;
    return CreateDirectory(path);
}

bool SetZonePolicies(std::u16string_view actions, std::u16string_view policies) {
    InternetZoneManager manager;
    bool allSet = true;
    while (!actions.empty() && !policies.empty()) {
        DWORD policy = static_cast<DWORD>(IntegerOfText(policies));
        DWORD action = static_cast<DWORD>(IntegerOfText(actions));
        if (FAILED(manager.SetZoneActionPolicy(URLZONE_INTERNET, action, &policy, sizeof policy,
                                               URLZONEREG_DEFAULT)))
            allSet = false;
        size_t nextAction = actions.find(u',');
        size_t nextPolicy = policies.find(u',');
        if (nextAction == std::u16string_view::npos || nextPolicy == std::u16string_view::npos)
            break;
        actions.remove_prefix(nextAction + 1);
        policies.remove_prefix(nextPolicy + 1);
    }
    return allSet;
}

bool ExecuteBrokerRequest(const BrokerRequest& request) {
    const auto& a = request.arguments;
    switch (request.command) {
        case BrokerCommand::kCopy:
            return CopyCommand(a[0], a[1]);
        case BrokerCommand::kMove:
            return MoveCommand(a[0], a[1]);
        case BrokerCommand::kMakeDirectory:
            return MakeDirectoryPath(a[0]);
        case BrokerCommand::kDelete:
            return DeleteFile(a[0]);
        case BrokerCommand::kRemove:
            return RemoveDirectory(a[0]);
        case BrokerCommand::kRecycle:
            return MoveToRecycleBin(a[0]);
        case BrokerCommand::kProxy:
            // An empty server would leave the browser set to a proxy without an address, so
            // that no page loads: it means no proxy.
            return a[0].empty() ? ClearBrowserProxyDirect() : ApplyBrowserProxyDirect(a[0]);
        case BrokerCommand::kProxyOff:
            return ClearBrowserProxyDirect();
        case BrokerCommand::kRegSaveString:
        case BrokerCommand::kRegSaveInt:
        case BrokerCommand::kRegDelete:
            return ExecuteRegistryCommand(request);
        case BrokerCommand::kSetZoneActionPolicies:
            return SetZonePolicies(a[0], a[1]);
    }
    return false;
}

int RunBrokerCommandLine(std::string_view ansiCommandLine) {
    std::optional<BrokerRequest> request = ParseBrokerCommandLine(AnsiToUtf16(ansiCommandLine));
    if (!request)
        return kBrokerFailure;
    return ExecuteBrokerRequest(*request) ? kBrokerSuccess : kBrokerFailure;
}

}  // namespace lumexo
