#pragma once
// The broker client: every writer of settings goes through it.
//
// It answers three questions (is this process in Protected Mode, which per-user registry root
// may it write, what OS version class is this) and carries out registry writes and file moves
// either directly or, in Protected Mode with a broker id, by starting the broker program at
// medium integrity (through the elevation policy) with a command line, waiting for it and
// reading its exit code.
//
// Broker requests are a command word and its arguments, each in double quotation marks. The
// request format has no escape for a quotation mark, so an argument that holds one is refused
// here and no broker is started; so is a request longer than its format's buffer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/registry/registry.h"
#include "platform/system/os_version.h"

namespace lumexo {

// The elevation-policy id under which setup registers the broker.
inline constexpr std::u16string_view kBrokerId = u"{C0B5A7E3-6E21-4D8C-9A43-B58F17D20E6A}";

// Where the elevation policy of a program lives, below HKEY_LOCAL_MACHINE.
inline constexpr std::u16string_view kElevationPolicyKey =
    u"Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy\\";

// Buffer sizes of the request formats, in characters, terminator included.
inline constexpr size_t kBroker1BufferSize = 360;
inline constexpr size_t kBroker2BufferSize = 620;

// OS version classes: 1 Windows 9x, 2 other NT, 3 NT 5.0, 4 NT 5.1 and later 5.x, 5 NT 6.x,
// 0 any other platform. Computed once per process and kept (0 is computed again each call).
int GetOsVersionClass();
int OsVersionClassOf(const OsVersionInfo& version);

// False unless the class is 5; otherwise asks "ieframe.dll" (IEIsProtectedModeProcess): a
// failing answer counts as Protected Mode exactly when it is E_ACCESSDENIED. Asked anew on
// every call.
bool IsProtectedMode();

// HKEY_CURRENT_USER, or in Protected Mode the browser's writable key ("IEGetWriteableHKCU"),
// owned by the answer (closing the HKEY_CURRENT_USER root is a no-op).
ScopedHKey GetWritableUserRoot();

// Starts the broker registered under `brokerId` with `parameters` and waits for it without a
// time limit. True when it exited with 0; otherwise false with `exitCode` set to its non-zero
// exit code, or left 0 when it could not be started or its exit code could not be read.
[[nodiscard]] bool RunBroker(std::u16string_view brokerId,
                             std::u16string_view parameters,
                             DWORD& exitCode);

// 0 for success, else the broker's exit code, or -1 when there is none (not started, or the
// request was refused before starting anything).
int CallBroker(std::u16string_view brokerId, std::u16string_view parameters);
int CallBroker1(std::u16string_view brokerId, std::u16string_view command, std::u16string_view a);
int CallBroker2(std::u16string_view brokerId,
                std::u16string_view command,
                std::u16string_view a,
                std::u16string_view b);
int CallBroker3(std::u16string_view brokerId,
                std::u16string_view command,
                std::u16string_view a,
                std::u16string_view b,
                std::u16string_view c);
int CallBrokerInt(std::u16string_view brokerId,
                  std::u16string_view command,
                  std::u16string_view a,
                  std::u16string_view b,
                  int n);

// Protected-mode aware writers. With a broker id in Protected Mode they ask the broker (and
// fail at once for a root other than HKEY_CURRENT_USER); otherwise they write directly.
// An absent broker id (nullopt) means the broker is never used.
using BrokerId = std::optional<std::u16string_view>;

[[nodiscard]] bool WriteRegistryString(HKEY root,
                                       std::u16string_view subKey,
                                       std::u16string_view name,
                                       std::optional<std::u16string_view> text,
                                       BrokerId brokerId);
[[nodiscard]] bool WriteRegistryDword(HKEY root,
                                      std::u16string_view subKey,
                                      std::u16string_view name,
                                      DWORD value,
                                      BrokerId brokerId);
[[nodiscard]] bool DeleteRegistryValue(HKEY root,
                                       std::u16string_view subKey,
                                       std::u16string_view name,
                                       BrokerId brokerId);
[[nodiscard]] bool MoveFileBrokered(std::u16string_view source,
                                    std::u16string_view target,
                                    BrokerId brokerId);

// The writers' direct paths: what they do without a broker id or outside Protected Mode. The
// broker program, which always writes directly, calls these, so that it carries no code that
// would look for Protected Mode.
[[nodiscard]] bool WriteRegistryStringDirectly(HKEY root,
                                               std::u16string_view subKey,
                                               std::u16string_view name,
                                               std::optional<std::u16string_view> text);
[[nodiscard]] bool WriteRegistryDwordDirectly(HKEY root,
                                              std::u16string_view subKey,
                                              std::u16string_view name,
                                              DWORD value);
[[nodiscard]] bool DeleteRegistryValueDirectly(HKEY root,
                                               std::u16string_view subKey,
                                               std::u16string_view name);

// Readers, always direct.
// A REG_SZ or REG_EXPAND_SZ value (not expanded); the empty string on any failure.
std::u16string ReadRegistryString(HKEY root, std::u16string_view subKey, std::u16string_view name);
// A REG_DWORD value; 0 on any failure.
DWORD ReadRegistryDword(HKEY root, std::u16string_view subKey, std::u16string_view name);
// Any value's bytes; empty on failure (the byte count is the vector's size).
std::vector<std::uint8_t> ReadRegistryData(HKEY root,
                                           std::u16string_view subKey,
                                           std::u16string_view name);

}  // namespace lumexo
