#include "host/user/typed_url_history.h"

#include <algorithm>
#include <filesystem>

#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_read.h"
#include "platform/system/create_process.h"
#include "platform/system/elevation_policy.h"
#include "platform/system/module.h"
#include "platform/system/process.h"

namespace lumexo::host {
namespace {

constexpr std::u16string_view kTypedUrlsKey = u"Software\\Microsoft\\Internet Explorer\\TypedURLs";
constexpr DWORD kHelperTimeLimitMs = 20000;

std::u16string ValueName(int number) {
    return u"url" + U16(std::to_string(number));
}

bool SetString(HKEY key, std::u16string_view name, std::u16string_view text) {
    const std::vector<std::uint8_t> bytes = RegStringBytes(text);
    return RegSetValueEx(key, name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())) ==
           ERROR_SUCCESS;
}

}  // namespace

void TypedUrlHistory::Load() {
    m_urls.clear();
    ScopedHKey key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kTypedUrlsKey, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return;
    // The list ends at the first number without a readable text.
    for (int number = 1; number <= kMaxTypedUrls; ++number) {
        std::u16string url = ReadString(key.Get(), ValueName(number)).ValueOr({});
        if (url.empty())
            break;
        m_urls.push_back(std::move(url));
    }
}

void TypedUrlHistory::Add(const std::u16string& url) {
    if (url.empty())
        return;
    m_changed = true;
    std::erase(m_urls, url);
    m_urls.insert(m_urls.begin(), url);
    if (m_urls.size() > static_cast<std::size_t>(kMaxTypedUrls))
        m_urls.resize(kMaxTypedUrls);
}

bool TypedUrlHistory::Save() const {
    if (!m_changed)
        return true;
    if (CurrentIntegrityLevel() == IntegrityLevel::kMedium)
        return WriteTypedUrlsDirectly(m_urls);
    const std::filesystem::path browser(U8(GetModuleFileName(nullptr)));
    const std::string helper = (browser.parent_path() / kUserHelperName).string();
    std::vector<std::string> arguments;
    for (const std::u16string& url : m_urls)
        arguments.push_back(U8(url));
    Process process;
    if (!StartProgram(helper, arguments, "", &process))
        return false;
    if (WaitForSingleObject(process, kHelperTimeLimitMs) != WAIT_OBJECT_0)
        return false;
    DWORD exitCode = 1;
    return GetExitCodeProcess(process, &exitCode) && exitCode == 0;
}

bool WriteTypedUrlsDirectly(const std::vector<std::u16string>& urls) {
    ScopedHKey key;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kTypedUrlsKey, 0, KEY_ALL_ACCESS, key.Receive()) !=
        ERROR_SUCCESS)
        return false;
    bool written = true;
    int number = 0;
    for (const std::u16string& url : urls) {
        if (++number > kMaxTypedUrls)
            break;
        written = SetString(key.Get(), ValueName(number), url) && written;
    }
    for (++number; number <= kMaxTypedUrls; ++number) {
        const LSTATUS status = RegDeleteValue(key.Get(), ValueName(number));
        written = (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) && written;
    }
    return written;
}

bool RegisterUserHelperPolicy(const std::string& browserProgram) {
    if (CurrentIntegrityLevel() != IntegrityLevel::kMedium)
        return false;
    const std::filesystem::path browser(browserProgram);
    ScopedHKey key;
    const std::u16string path =
        std::u16string(kElevationPolicyPath) + u"\\" + std::u16string(kUserHelperPolicyId);
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS)
        return false;
    const DWORD policy = kElevationPolicySilentMedium;
    return SetString(key.Get(), u"AppPath", U16(browser.parent_path().string())) &&
           SetString(key.Get(), u"AppName", U16(kUserHelperName)) &&
           RegSetValueEx(key.Get(), u"Policy", REG_DWORD, &policy, sizeof policy) == ERROR_SUCCESS;
}

}  // namespace lumexo::host
