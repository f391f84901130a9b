#pragma once
// The zone manager: the policy of each URL action in each security zone.
//
// Policies live in the registry below
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Zones\<zone>,
// one value per action, named by the action number in upper-case hexadecimal ("1A00"): a
// REG_DWORD for a 4-byte policy, REG_BINARY otherwise. An action with no stored value answers
// the default template (the medium set); an action the template does not know answers
// URLPOLICY_DISALLOW.
//
// Writes follow the registry's integrity rule: in a low-integrity process they fail with
// E_ACCESSDENIED.

#include <span>
#include <string>
#include <utility>

#include "platform/base/win_types.h"

namespace lumexo {

inline constexpr DWORD URLZONE_LOCAL_MACHINE = 0;
inline constexpr DWORD URLZONE_INTRANET = 1;
inline constexpr DWORD URLZONE_TRUSTED = 2;
inline constexpr DWORD URLZONE_INTERNET = 3;
inline constexpr DWORD URLZONE_UNTRUSTED = 4;

inline constexpr DWORD URLZONEREG_DEFAULT = 0;
inline constexpr DWORD URLZONEREG_HKLM = 1;
inline constexpr DWORD URLZONEREG_HKCU = 2;

inline constexpr DWORD URLPOLICY_ALLOW = 0;
inline constexpr DWORD URLPOLICY_QUERY = 1;
inline constexpr DWORD URLPOLICY_DISALLOW = 3;

class InternetZoneManager {
  public:
    // Copies the policy of `action` in `zone` into `policy` (`size` bytes; a stored policy of
    // another size gives E_INVALIDARG). Unknown zones (above URLZONE_UNTRUSTED) give
    // E_INVALIDARG.
    HRESULT GetZoneActionPolicy(DWORD zone,
                                DWORD action,
                                void* policy,
                                DWORD size,
                                DWORD flags) const;

    // Stores the policy of `action` in `zone`.
    HRESULT SetZoneActionPolicy(DWORD zone,
                                DWORD action,
                                const void* policy,
                                DWORD size,
                                DWORD flags);

    // The registry key of a zone, below HKEY_CURRENT_USER.
    static std::u16string ZoneKey(DWORD zone);
    // The value name of an action.
    static std::u16string ActionValueName(DWORD action);
};

// The default template every zone answers for actions it has not stored: (action, policy)
// ascending by action.
std::span<const std::pair<DWORD, DWORD>> DefaultZonePolicies();

}  // namespace lumexo
