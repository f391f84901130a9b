#pragma once
// The per-connection proxy options of the Internet library and its settings notifications.
//
// The options of the user's connection live in the registry, below
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings:
//   ProxyEnable   REG_DWORD  1 when the flags hold PROXY_TYPE_PROXY, else 0
//   ProxyServer   REG_SZ     "host:port" or per-protocol "http=host:port;https=..."
//   ProxyOverride REG_SZ     the bypass list
// so that every process of the profile sees a change at once, and a registry watch on those
// values notices it. There is one connection, the LAN; its name is empty.
//
// Writes follow the registry's integrity rule: a low-integrity process cannot change them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace lumexo {

inline constexpr std::u16string_view kInternetSettingsKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Option numbers.
inline constexpr DWORD INTERNET_OPTION_REFRESH = 37;
inline constexpr DWORD INTERNET_OPTION_SETTINGS_CHANGED = 39;
inline constexpr DWORD INTERNET_OPTION_END_BROWSER_SESSION = 42;
inline constexpr DWORD INTERNET_OPTION_PER_CONNECTION_OPTION = 75;

inline constexpr DWORD INTERNET_PER_CONN_FLAGS = 1;
inline constexpr DWORD INTERNET_PER_CONN_PROXY_SERVER = 2;
inline constexpr DWORD INTERNET_PER_CONN_PROXY_BYPASS = 3;

inline constexpr DWORD PROXY_TYPE_DIRECT = 0x1;
inline constexpr DWORD PROXY_TYPE_PROXY = 0x2;

inline constexpr DWORD INTERNET_CONNECTION_MODEM = 0x01;
inline constexpr DWORD INTERNET_CONNECTION_LAN = 0x02;
inline constexpr DWORD INTERNET_CONNECTION_CONFIGURED = 0x40;

// One per-connection option: a number for INTERNET_PER_CONN_FLAGS, a text (absent = no text)
// for the server and the bypass list.
struct PerConnOption {
    DWORD option = 0;
    DWORD number = 0;
    std::optional<std::u16string> text;
};

struct PerConnOptionList {
    std::u16string connection;  // empty: the LAN settings
    std::vector<PerConnOption> options;
};

// Answers the connected state: always connected, by LAN, with no connection name.
bool InternetGetConnectedStateEx(DWORD* flags, std::u16string* connectionName);

// Fills the value of each requested option. False (with `error` set when given) when the
// registry cannot be read or an option is unknown.
bool QueryPerConnectionOptions(PerConnOptionList& list, LSTATUS* error = nullptr);

// Writes each option of the list; false at the first failed write (for example
// ERROR_ACCESS_DENIED for a low-integrity process).
bool SetPerConnectionOptions(const PerConnOptionList& list, LSTATUS* error = nullptr);

// The settings notifications: INTERNET_OPTION_REFRESH, _SETTINGS_CHANGED and
// _END_BROWSER_SESSION. They are recorded and handed to the observers of this process (the
// HTTP side re-reads its proxy settings and drops session cookies); a refresh or a settings
// change also moves the shared settings version, an end of session the shared session-end
// version (before the observers run). Unknown options, or a version that could not be moved:
// false.
bool InternetSetNotification(DWORD option);

// Observers of the notifications, called on the notifying thread. Returns an id for removal.
using SettingsObserver = std::function<void(DWORD option)>;
int AddSettingsObserver(SettingsObserver observer);
void RemoveSettingsObserver(int id);

// The settings version shared by every process of the profile: a refresh or settings-changed
// notification made in any process moves it, so that a session of another process (the browser,
// when the broker changed its proxy) re-reads the preconfigured settings before its next
// request. An empty text before the first notification of the profile.
std::string SharedSettingsVersion();

// The end-of-session version shared by every process of the profile: an end-of-session
// notification made in any process moves it, so that every cookie store of the profile (the
// low-integrity one of a Protected Mode browser among them, when the broker ended the session)
// drops its session cookies before it is next used (platform/inet/session_cookies.h). An empty
// text before the first end of session of the profile.
std::string SharedSessionEndVersion();

// What the end-of-session version file looks like from outside (whether it exists, its device,
// inode, size and times), taken with one stat and no read. Every move of the version replaces
// the file, so while two stamps are equal the version has not moved.
struct VersionStamp {
    bool present = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const VersionStamp&) const = default;
};

// The stamp of the end-of-session version as it stands. Nothing when it cannot be taken, and
// while the file is younger than a second: file times come from a coarse clock, and a freed
// inode may be reused, so a second move within the same tick could leave an equal stamp; a
// file older than that differs from any later one in its modification time.
std::optional<VersionStamp> SessionEndVersionStamp();

// How many notifications of `option` this process has made, for diagnostics and tests.
std::uint64_t SettingsNotificationCount(DWORD option);

}  // namespace lumexo
