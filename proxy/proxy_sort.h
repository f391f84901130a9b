#pragma once
// The two orders of the proxy list, each the order that a selection leaves (repeatedly taking
// one entry to the front of the result): by speed, equal speeds keep their order; by address,
// equal addresses end reversed.

#include <memory>
#include <string_view>
#include <vector>

#include "proxy/proxy.h"

namespace lumexo {

// A dotted address: only digits, "." and ":", exactly three "." and one ":", no "." after ":".
bool IsDottedAddress(std::u16string_view address);
// Below, equal to or above 0 as `a` sorts before, with or after `b`: host names (compared
// without case) before dotted addresses (compared number by number, port last).
int CompareProxyAddresses(std::u16string_view a, std::u16string_view b);

// Highest speed first; entries that are not Measured count as 0.
void SortEntriesBySpeed(std::vector<std::unique_ptr<ProxyC>>& entries);
// Ascending by CompareProxyAddresses.
void SortEntriesByAddress(std::vector<std::unique_ptr<ProxyC>>& entries);

}  // namespace lumexo
