#include "toolband/engine/plug_in.h"

#include <filesystem>
#include <system_error>

#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/system/last_error.h"
#include "toolband/engine/command_set.h"

namespace lumexo {

std::unique_ptr<PlugInC> PlugInC::Load(std::u16string_view path,
                                       HWND window,
                                       IWebBrowser2* browser,
                                       ToolBandI* toolband) {
    HMODULE module = LoadLibrary(path);
    if (!module)
        return nullptr;
    auto create = GetProcAddressAs<CreateCommandSetFunction>(module, kCreateCommandSetExport);
    CommandSetI* commandSet = create ? create(window, browser, toolband) : nullptr;
    if (!commandSet) {
        if (!FreeLibrary(module))
            Trace(u"plug-in %s: unloading failed (error %d)", path, GetLastError());
        return nullptr;
    }
    return std::unique_ptr<PlugInC>(new PlugInC(std::u16string(path), module, commandSet));
}

PlugInC::PlugInC(std::u16string path, HMODULE module, CommandSetI* commandSet)
    : m_path(std::move(path)), m_module(module), m_commandSet(commandSet) {}

PlugInC::~PlugInC() {
    if (auto remove = GetProcAddressAs<DeleteCommandSetFunction>(m_module, kDeleteCommandSetExport))
        remove(m_commandSet);
    if (!FreeLibrary(m_module))
        Trace(u"plug-in %s: unloading failed (error %d)", m_path, GetLastError());
}

std::vector<std::u16string> EnumeratePlugInFiles(std::u16string_view directory) {
    std::vector<std::u16string> files;
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::path(Utf16ToUtf8(directory)), error);
    if (error)
        return files;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        const std::u16string name = Utf8ToUtf16(it->path().filename().string());
        if (name.size() > 4 &&
            EqualsIgnoreCase(std::u16string_view(name).substr(name.size() - 4), u".dll"))
            files.push_back(Utf8ToUtf16(it->path().string()));
    }
    return files;
}

}  // namespace lumexo
