#include "platform/inet/proxy_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>

#include "platform/base/process_environment.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_read.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kProxyEnable = u"ProxyEnable";
constexpr std::u16string_view kProxyServer = u"ProxyServer";
constexpr std::u16string_view kProxyOverride = u"ProxyOverride";

// A value that is missing or of another type reads as unset; only a failing read is an error.
LSTATUS ErrorOfRead(LSTATUS status) {
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_UNSUPPORTED_TYPE ? ERROR_SUCCESS
                                                                              : status;
}

std::optional<std::u16string> ReadText(HKEY key, std::u16string_view name, LSTATUS& error) {
    RegRead<std::u16string> text = ReadString(key, name);
    error = ErrorOfRead(text.status());
    if (!text)
        return std::nullopt;
    return *std::move(text);
}

DWORD ReadNumber(HKEY key, std::u16string_view name, LSTATUS& error) {
    const RegRead<DWORD> number = ReadDword(key, name);
    error = ErrorOfRead(number.status());
    return number.ValueOr(0);
}

LSTATUS WriteText(HKEY key, std::u16string_view name, const std::optional<std::u16string>& text) {
    std::u16string value = text.value_or(u"");
    return RegSetValueEx(key, name, REG_SZ, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
}

struct NotificationState {
    std::mutex mutex;
    std::map<int, SettingsObserver> observers;
    std::map<DWORD, std::uint64_t> counts;
    int nextId = 1;
};

NotificationState& Notifications() {
    static NotificationState state;
    return state;
}

// The versions shared by the processes of a profile, one small file each.
constexpr const char* kSettingsVersionFile = "/inet-settings-version";
constexpr const char* kSessionEndVersionFile = "/inet-session-end-version";

std::string VersionPath(const char* file) {
    const std::string profile = ProfileDirectory();
    return profile.empty() ? std::string() : profile + file;
}

// Writes a token no other notification writes (process, time, sequence) and renames it into
// place, so that a reader sees the old token or the new one, never a mix.
bool MoveVersion(const char* file) {
    static std::atomic<unsigned long long> sequence{0};
    const std::string path = VersionPath(file);
    if (path.empty())
        return false;
    const std::string token =
        std::to_string(::getpid()) + "-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
        std::to_string(++sequence);
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written =
        ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string ReadVersion(const char* file) {
    const std::string path = VersionPath(file);
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[128];
    const ssize_t size = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return size > 0 ? std::string(buffer, static_cast<std::size_t>(size)) : std::string();
}

void SetError(LSTATUS* out, LSTATUS error) {
    if (out)
        *out = error;
}

}  // namespace

bool InternetGetConnectedStateEx(DWORD* flags, std::u16string* connectionName) {
    if (flags)
        *flags = INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED;
    if (connectionName)
        connectionName->clear();
    return true;
}

bool QueryPerConnectionOptions(PerConnOptionList& list, LSTATUS* error) {
    ScopedHKey key;
    LSTATUS status =
        RegOpenKeyEx(HKEY_CURRENT_USER, kInternetSettingsKey, KEY_QUERY_VALUE, key.Receive());
    // A profile that never had settings reads as a direct connection.
    const bool haveKey = status == ERROR_SUCCESS;
    if (!haveKey && status != ERROR_FILE_NOT_FOUND) {
        SetError(error, status);
        return false;
    }
    for (PerConnOption& option : list.options) {
        status = ERROR_SUCCESS;
        switch (option.option) {
            case INTERNET_PER_CONN_FLAGS: {
                DWORD enabled = haveKey ? ReadNumber(key.Get(), kProxyEnable, status) : 0;
                std::optional<std::u16string> bypass;
                if (status == ERROR_SUCCESS && haveKey)
                    bypass = ReadText(key.Get(), kProxyOverride, status);
                option.number = 0;
                if (enabled != 0)
                    option.number |= PROXY_TYPE_PROXY;
                if (enabled == 0 || (bypass && !bypass->empty()))
                    option.number |= PROXY_TYPE_DIRECT;
                break;
            }
            case INTERNET_PER_CONN_PROXY_SERVER:
                option.text = haveKey ? ReadText(key.Get(), kProxyServer, status) : std::nullopt;
                break;
            case INTERNET_PER_CONN_PROXY_BYPASS:
                option.text = haveKey ? ReadText(key.Get(), kProxyOverride, status) : std::nullopt;
                break;
            default:
                status = ERROR_INVALID_PARAMETER;
                break;
        }
        if (status != ERROR_SUCCESS) {
            SetError(error, status);
            return false;
        }
    }
    SetError(error, ERROR_SUCCESS);
    return true;
}

bool SetPerConnectionOptions(const PerConnOptionList& list, LSTATUS* error) {
    ScopedHKey key;
    LSTATUS status = RegCreateKeyEx(HKEY_CURRENT_USER, kInternetSettingsKey,
                                    REG_OPTION_NON_VOLATILE, KEY_WRITE, key.Receive());
    if (status != ERROR_SUCCESS) {
        SetError(error, status);
        return false;
    }
    for (const PerConnOption& option : list.options) {
        switch (option.option) {
            case INTERNET_PER_CONN_FLAGS: {
                DWORD enabled = (option.number & PROXY_TYPE_PROXY) ? 1 : 0;
                status =
                    RegSetValueEx(key.Get(), kProxyEnable, REG_DWORD, &enabled, sizeof enabled);
                break;
            }
            case INTERNET_PER_CONN_PROXY_SERVER:
                status = WriteText(key.Get(), kProxyServer, option.text);
                break;
            case INTERNET_PER_CONN_PROXY_BYPASS:
                status = WriteText(key.Get(), kProxyOverride, option.text);
                break;
            default:
                status = ERROR_INVALID_PARAMETER;
                break;
        }
        if (status != ERROR_SUCCESS) {
            SetError(error, status);
            return false;
        }
    }
    SetError(error, ERROR_SUCCESS);
    return true;
}

bool InternetSetNotification(DWORD option) {
    if (option != INTERNET_OPTION_REFRESH && option != INTERNET_OPTION_SETTINGS_CHANGED &&
        option != INTERNET_OPTION_END_BROWSER_SESSION)
        return false;
    // The version moves before the observers run, so that a store brought up to date by one
    // of them records this end of session as seen.
    const bool versionMoved =
        MoveVersion(option == INTERNET_OPTION_END_BROWSER_SESSION ? kSessionEndVersionFile
                                                                  : kSettingsVersionFile);
    std::map<int, SettingsObserver> observers;
    {
        NotificationState& state = Notifications();
        std::lock_guard lock(state.mutex);
        ++state.counts[option];
        observers = state.observers;
    }
    // Called outside the lock so that an observer may add or remove observers.
    for (auto& [id, observer] : observers)
        observer(option);
    return versionMoved;
}

std::string SharedSettingsVersion() {
    return ReadVersion(kSettingsVersionFile);
}

std::string SharedSessionEndVersion() {
    return ReadVersion(kSessionEndVersionFile);
}

std::optional<VersionStamp> SessionEndVersionStamp() {
    const std::string path = VersionPath(kSessionEndVersionFile);
    if (path.empty())
        return std::nullopt;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // No end of session yet. The file is only ever replaced, never removed.
        if (errno == ENOENT)
            return VersionStamp{};
        return std::nullopt;
    }
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * kNsPerSecond + time.tv_nsec;
    };
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return std::nullopt;
    const std::int64_t modifiedNs = nanoseconds(info.st_mtim);
    if (modifiedNs > nanoseconds(now) - kNsPerSecond)
        return std::nullopt;
    return VersionStamp{.present = true,
                        .device = static_cast<std::uint64_t>(info.st_dev),
                        .inode = static_cast<std::uint64_t>(info.st_ino),
                        .size = static_cast<std::int64_t>(info.st_size),
                        .modifiedNs = modifiedNs,
                        .changedNs = nanoseconds(info.st_ctim)};
}

int AddSettingsObserver(SettingsObserver observer) {
    NotificationState& state = Notifications();
    std::lock_guard lock(state.mutex);
    int id = state.nextId++;
    state.observers.emplace(id, std::move(observer));
    return id;
}

void RemoveSettingsObserver(int id) {
    NotificationState& state = Notifications();
    std::lock_guard lock(state.mutex);
    state.observers.erase(id);
}

std::uint64_t SettingsNotificationCount(DWORD option) {
    NotificationState& state = Notifications();
    std::lock_guard lock(state.mutex);
    auto it = state.counts.find(option);
    return it == state.counts.end() ? 0 : it->second;
}

}  // namespace lumexo
