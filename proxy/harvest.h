#pragma once
// Finding proxy addresses in a page's text: every "host:port" text, where the host is a run of
// letters, digits, dots and hyphens holding a dot, collected into an ordered set.

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace lumexo {

class Regex;

// Matched without case; a match may begin with a dot or a hyphen.
inline constexpr std::u16string_view kHarvestPattern = u"[a-z0-9\\.\\-]+\\.[a-z0-9\\.\\-]+:[0-9]+";
// The longest address the set keeps.
inline constexpr std::size_t kMaxHarvestedAddress = 127;

// Ordinal order by code unit, no duplicates: "10.0.0.1:80" < "Gate.lan:8080" < "gate.lan:8080".
using HarvestSet = std::set<std::u16string>;

class ProxyHarvester {
  public:
    // Compiles the pattern; IsValid tells whether that worked.
    ProxyHarvester();
    ~ProxyHarvester();
    ProxyHarvester(const ProxyHarvester&) = delete;
    ProxyHarvester& operator=(const ProxyHarvester&) = delete;

    bool IsValid() const { return m_pattern != nullptr; }

    // Searches from the start and again from the end of each match. A match longer than
    // kMaxHarvestedAddress is skipped: cut short it would be another address (or none).
    HarvestSet Harvest(std::u16string_view text) const;

  private:
    std::unique_ptr<Regex> m_pattern;
};

}  // namespace lumexo
