#pragma once
// The three fixed security levels of the Internet zone as sets of URL action policies, and the
// rule that recognises a level in the policies a zone holds.

#include <map>

#include <algorithm>
#include <iterator>

#include "platform/base/win_types.h"

namespace lumexo {

// URL action → policy, ascending by action.
using ZonePolicySet = std::map<DWORD, DWORD>;

// How many URL actions a level sets.
inline constexpr int kSecurityActionCount = 50;

// The set of level 0 (high), 1 (medium) or 2 (low); built on first use and kept. Any other
// level answers an empty set.
const ZonePolicySet& SecurityLevelPolicies(int level);

// Whether two sets hold the same actions and, action by action, policies that are equal or
// differ by exactly 2: "query" (1) reads as "disallow" (3) and 0 as 2, since a zone that asks
// the user is as closed as one that refuses.
bool PolicySetsMatch(const ZonePolicySet& a, const ZonePolicySet& b);

// The first of levels 0, 1 and 2 whose set matches `zone`, else 3 (custom).
int MatchSecurityLevel(const ZonePolicySet& zone);

}  // namespace lumexo
