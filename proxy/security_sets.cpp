#include "proxy/security_sets.h"

#include "proxy/security.h"

namespace lumexo {
namespace {

constexpr DWORD kCredentialsMustPrompt = 65536;
constexpr DWORD kCredentialsConditionalPrompt = 131072;
constexpr DWORD kJavaProhibit = 0;
constexpr DWORD kJavaHigh = 65536;
constexpr DWORD kSoftDistProhibit = 65536;
constexpr DWORD kSoftDistPrecache = 131072;

struct LevelRow {
    DWORD action;
    DWORD high;
    DWORD medium;
    DWORD low;
};

// clang-format off
constexpr LevelRow kLevelRows[] = {
    {0x1001, 3, 3, 1},  // download signed ActiveX
    {0x1004, 3, 3, 3},  // download unsigned ActiveX
    {0x1200, 3, 3, 0},  // run ActiveX
    {0x1201, 3, 3, 3},  // override object safety
    {0x1205, 0, 0, 0},  // treat as untrusted
    {0x1206, 3, 3, 3},  // no WebOC script
    {0x1208, 3, 3, 3},  // override opt-in
    {0x1209, 3, 3, 3},  // scriptlets
    {0x120A, 3, 3, 3},  // dynsrc video and animation
    {0x1400, 3, 3, 0},  // run scripts
    {0x1402, 3, 3, 0},  // script Java
    {0x1405, 3, 3, 0},  // script safe ActiveX
    {0x1406, 3, 3, 3},  // cross-domain data
    {0x1407, 3, 3, 1},  // script paste
    {0x1601, 3, 0, 0},  // submit forms
    {0x1604, 3, 0, 0},  // font download
    {0x1606, 3, 3, 0},  // user data persistence
    {0x1607, 3, 3, 3},  // sub-frame navigation
    {0x1608, 3, 3, 0},  // meta refresh
    {0x1609, 3, 3, 1},  // mixed content
    {0x160A, 3, 3, 0},  // include file path
    {0x1800, 3, 3, 1},  // install desktop items
    {0x1802, 3, 3, 0},  // move or copy
    {0x1803, 3, 0, 0},  // file download
    {0x1804, 3, 3, 1},  // shell verb
    {0x1806, 3, 3, 1},  // high-risk execute
    {0x1809, 0, 0, 0},  // pop-up manager
    {0x1A00, kCredentialsMustPrompt, kCredentialsMustPrompt, kCredentialsConditionalPrompt},
    {0x1A02, 3, 3, 0},  // persistent cookies
    {0x1A03, 3, 3, 0},  // session cookies
    {0x1A04, 3, 3, 3},  // client certificate prompt
    {0x1A10, 3, 3, 1},  // cookies enabled
    {0x1C00, kJavaProhibit, kJavaProhibit, kJavaHigh},
    {0x1E05, kSoftDistProhibit, kSoftDistProhibit, kSoftDistPrecache},
    {0x2000, 3, 3, 0},  // behaviors
    {0x2001, 3, 3, 3},  // managed signed
    {0x2004, 3, 3, 3},  // managed unsigned
    {0x2100, 0, 0, 0},  // MIME sniffing
    {0x2101, 3, 3, 0},  // zone elevation
    {0x2102, 3, 3, 3},  // window restrictions
    {0x2103, 3, 3, 3},  // script status bar
    {0x2104, 3, 3, 3},  // force address and status bar
    {0x2105, 3, 3, 3},  // block input prompts
    {0x2200, 3, 3, 3},  // automatic download prompt
    {0x2201, 3, 3, 3},  // automatic ActiveX prompt
    {0x2300, 3, 3, 1},  // restricted protocols
    {0x2400, 3, 3, 0},  // browser applications
    {0x2401, 3, 3, 0},  // XPS documents
    {0x2402, 3, 3, 0},  // loose XAML
    {0x2600, 3, 3, 0},  // WinFX setup
};
// clang-format on
static_assert(std::size(kLevelRows) == kSecurityActionCount);

ZonePolicySet BuildLevel(DWORD LevelRow::*column) {
    ZonePolicySet set;
    for (const LevelRow& row : kLevelRows)
        set.emplace(row.action, row.*column);
    return set;
}

}  // namespace

const ZonePolicySet& SecurityLevelPolicies(int level) {
    static const ZonePolicySet kHigh = BuildLevel(&LevelRow::high);
    static const ZonePolicySet kMedium = BuildLevel(&LevelRow::medium);
    static const ZonePolicySet kLow = BuildLevel(&LevelRow::low);
    static const ZonePolicySet kNone;
    switch (level) {
        case kSecurityHigh:
            return kHigh;
        case kSecurityMedium:
            return kMedium;
        case kSecurityLow:
            return kLow;
        default:
            return kNone;
    }
}

bool PolicySetsMatch(const ZonePolicySet& a, const ZonePolicySet& b) {
    if (a.size() != b.size())
        return false;
    for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
        if (left->first != right->first)
            return false;
        const DWORD low = std::min(left->second, right->second);
        const DWORD high = std::max(left->second, right->second);
        if (high - low != 0 && high - low != 2)
            return false;
    }
    return true;
}

int MatchSecurityLevel(const ZonePolicySet& zone) {
    for (int level : {kSecurityHigh, kSecurityMedium, kSecurityLow}) {
        if (PolicySetsMatch(zone, SecurityLevelPolicies(level)))
            return level;
    }
    return kSecurityCustom;
}

}  // namespace lumexo
