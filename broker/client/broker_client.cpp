#include "broker/client/broker_client.h"

#include <atomic>

#include "platform/base/format.h"
#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/registry/registry_read.h"
#include "platform/system/file_operations.h"
#include "platform/system/last_error.h"
#include "platform/system/module.h"
#include "platform/system/os_version.h"
#include "platform/system/process.h"
#include "platform/system/protected_mode.h"
#include "platform/system/shell_execute.h"

namespace lumexo {
namespace {}  // namespace

int OsVersionClassOf(const OsVersionInfo& version) {
    if (version.platformId == VER_PLATFORM_WIN32_WINDOWS)
        return 1;
    if (version.platformId != VER_PLATFORM_WIN32_NT)
        return 0;
    if (version.majorVersion == 6)
        return 5;
    if (version.majorVersion == 5)
        return version.minorVersion == 0 ? 3 : 4;
    return 2;
}

namespace {

bool InProtectedModeWith(BrokerId brokerId) {
    return brokerId.has_value() && IsProtectedMode();
}

// The request formats cannot carry a quotation mark inside an argument.
bool HasQuote(std::initializer_list<std::u16string_view> arguments) {
    for (std::u16string_view argument : arguments) {
        if (argument.find(u'"') != std::u16string_view::npos)
            return true;
    }
    return false;
}

bool SurvivesAnsi(std::u16string_view text) {
    return AnsiToUtf16(Utf16ToAnsi(text)) == text;
}

int CallFormatted(std::u16string_view brokerId, const std::u16string& request, size_t bufferSize) {
    if (request.size() + 1 > bufferSize)
        return -1;
    return CallBroker(brokerId, request);
}

}  // namespace

int GetOsVersionClass() {
    static std::atomic<int> cached{0};
    int value = cached.load(std::memory_order_relaxed);
    if (value != 0)
        return value;
    OsVersionInfo version;
    value = GetVersionEx(&version) ? OsVersionClassOf(version) : 0;
    cached.store(value, std::memory_order_relaxed);
    return value;
}

bool IsProtectedMode() {
    if (GetOsVersionClass() != 5)
        return false;
    HMODULE module = LoadLibrary(kIeFrameModuleName);
    if (!module)
        return false;
    bool result = false;
    auto isProtected =
        GetProcAddressAs<IEIsProtectedModeProcessFunction>(module, "IEIsProtectedModeProcess");
    if (isProtected) {
        bool answer = false;
        HRESULT hr = isProtected(&answer);
        result = SUCCEEDED(hr) ? answer : hr == E_ACCESSDENIED;
    }
    if (!FreeLibrary(module))
        Trace(u"broker client: unloading %s failed (error %d)", kIeFrameModuleName, GetLastError());
    return result;
}

ScopedHKey GetWritableUserRoot() {
    if (!IsProtectedMode())
        return ScopedHKey(HKEY_CURRENT_USER);
    HMODULE module = LoadLibrary(kIeFrameModuleName);
    if (!module)
        return ScopedHKey(HKEY_CURRENT_USER);
    ScopedHKey root(HKEY_CURRENT_USER);
    auto getWriteable = GetProcAddressAs<IEGetWriteableHKCUFunction>(module, "IEGetWriteableHKCU");
    HKEY key = kNullHKey;
    if (getWriteable && SUCCEEDED(getWriteable(&key)) && key != kNullHKey)
        root.Reset(key);
    if (!FreeLibrary(module))
        Trace(u"broker client: unloading %s failed (error %d)", kIeFrameModuleName, GetLastError());
    return root;
}

bool RunBroker(std::u16string_view brokerId, std::u16string_view parameters, DWORD& exitCode) {
    exitCode = 0;
    std::u16string key = std::u16string(kElevationPolicyKey) + std::u16string(brokerId);
    std::u16string program = ReadRegistryString(HKEY_LOCAL_MACHINE, key, u"AppPath") + u"/" +
                             ReadRegistryString(HKEY_LOCAL_MACHINE, key, u"AppName");

    ShellExecuteInfo info;
    info.mask = SEE_MASK_NOCLOSEPROCESS;
    info.file = program;
    info.parameters = std::u16string(parameters);
    info.show = SW_SHOW;
    if (!ShellExecuteEx(&info) || !info.process)
        return false;
    if (WaitForSingleObject(info.process, INFINITE) != WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    if (!GetExitCodeProcess(info.process, &code))
        return false;
    if (code == 0)
        return true;
    exitCode = code;
    return false;
}

int CallBroker(std::u16string_view brokerId, std::u16string_view parameters) {
    DWORD exitCode = 0;
    if (RunBroker(brokerId, parameters, exitCode))
        return 0;
    return exitCode != 0 ? static_cast<int>(exitCode) : -1;
}

int CallBroker1(std::u16string_view brokerId, std::u16string_view command, std::u16string_view a) {
    if (HasQuote({a}))
        return -1;
    return CallFormatted(brokerId, Format(u"%s \"%s\"", command, a), kBroker1BufferSize);
}

int CallBroker2(std::u16string_view brokerId,
                std::u16string_view command,
                std::u16string_view a,
                std::u16string_view b) {
    if (HasQuote({a, b}))
        return -1;
    return CallFormatted(brokerId, Format(u"%s \"%s\" \"%s\"", command, a, b), kBroker2BufferSize);
}

int CallBroker3(std::u16string_view brokerId,
                std::u16string_view command,
                std::u16string_view a,
                std::u16string_view b,
                std::u16string_view c) {
    if (HasQuote({a, b, c}))
        return -1;
    return CallFormatted(brokerId, Format(u"%s \"%s\" \"%s\" \"%s\"", command, a, b, c),
                         kBroker2BufferSize);
}

int CallBrokerInt(std::u16string_view brokerId,
                  std::u16string_view command,
                  std::u16string_view a,
                  std::u16string_view b,
                  int n) {
    if (HasQuote({a, b}))
        return -1;
    return CallFormatted(brokerId, Format(u"%s \"%s\" \"%s\" \"%d\"", command, a, b, n),
                         kBroker2BufferSize);
}

bool WriteRegistryString(HKEY root,
                         std::u16string_view subKey,
                         std::u16string_view name,
                         std::optional<std::u16string_view> text,
                         BrokerId brokerId) {
    if (InProtectedModeWith(brokerId)) {
        return root == HKEY_CURRENT_USER &&
               CallBroker3(*brokerId, u"-regsavestring", subKey, name, text.value_or(u"")) == 0;
    }
    return WriteRegistryStringDirectly(root, subKey, name, text);
}

bool WriteRegistryDword(HKEY root,
                        std::u16string_view subKey,
                        std::u16string_view name,
                        DWORD value,
                        BrokerId brokerId) {
    if (InProtectedModeWith(brokerId)) {
        return root == HKEY_CURRENT_USER &&
               CallBrokerInt(*brokerId, u"-regsaveint", subKey, name, static_cast<int>(value)) == 0;
    }
    return WriteRegistryDwordDirectly(root, subKey, name, value);
}

bool DeleteRegistryValue(HKEY root,
                         std::u16string_view subKey,
                         std::u16string_view name,
                         BrokerId brokerId) {
    if (InProtectedModeWith(brokerId)) {
        return root == HKEY_CURRENT_USER &&
               CallBroker2(*brokerId, u"-regdelete", subKey, name) == 0;
    }
    return DeleteRegistryValueDirectly(root, subKey, name);
}

bool MoveFileBrokered(std::u16string_view source, std::u16string_view target, BrokerId brokerId) {
    if (InProtectedModeWith(brokerId)) {
        // The broker reads its command line in the ANSI code page, where characters outside
        // it become "?": the broker would move another file, or replace one of another name.
        if (!SurvivesAnsi(source) || !SurvivesAnsi(target))
            return false;
        return CallBroker2(*brokerId, u"-move", source, target) == 0;
    }
    return MoveFile(source, target);
}

std::u16string ReadRegistryString(HKEY root, std::u16string_view subKey, std::u16string_view name) {
    return ReadString(root, subKey, name).ValueOr({});
}

DWORD ReadRegistryDword(HKEY root, std::u16string_view subKey, std::u16string_view name) {
    return ReadDword(root, subKey, name).ValueOr(0);
}

std::vector<std::uint8_t> ReadRegistryData(HKEY root,
                                           std::u16string_view subKey,
                                           std::u16string_view name) {
    RegRead<RegValue> value = ReadValue(root, subKey, name);
    if (!value)
        return {};
    return (*std::move(value)).data;
}

}  // namespace lumexo
