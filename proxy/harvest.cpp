#include "proxy/harvest.h"

#include "platform/regex/regex.h"

namespace lumexo {

ProxyHarvester::ProxyHarvester()
    : m_pattern(Regex::Compile(kHarvestPattern, RegexOptions::kCaseInsensitive)) {}

ProxyHarvester::~ProxyHarvester() = default;

HarvestSet ProxyHarvester::Harvest(std::u16string_view text) const {
    HarvestSet found;
    if (!m_pattern)
        return found;
    std::size_t position = 0;
    while (std::optional<RegexMatch> match = m_pattern->Find(text, position)) {
        const std::size_t length = match->end - match->start;
        if (length <= kMaxHarvestedAddress)
            found.emplace(text.substr(match->start, length));
        // The pattern never matches empty text, so the search always moves on.
        position = match->end;
    }
    return found;
}

}  // namespace lumexo
