#include "proxy/proxy_sort.h"

#include <algorithm>
#include <array>
#include <deque>

#include "platform/base/text.h"

namespace lumexo {
namespace {

// The four numbers and the port of a dotted address, each its leading decimal digits (an empty
// part reads 0; a huge one saturates).
std::array<long long, 5> DottedNumbers(std::u16string_view address) {
    std::array<long long, 5> numbers{};
    size_t index = 0;
    for (char16_t c : address) {
        if (c == u'.' || c == u':') {
            ++index;
            continue;
        }
        long long& n = numbers[index];
        n = std::min<long long>(n * 10 + (c - u'0'), 1LL << 40);
    }
    return numbers;
}

// Moves the entries into a result built from the front, taking each time the one `pick`
// chooses among those left.
template <typename Pick>
void SelectIntoFront(std::vector<std::unique_ptr<ProxyC>>& entries, Pick pick) {
    std::deque<std::unique_ptr<ProxyC>> result;
    while (!entries.empty()) {
        const size_t chosen = pick(entries);
        result.push_front(std::move(entries[chosen]));
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(chosen));
    }
    entries.assign(std::make_move_iterator(result.begin()), std::make_move_iterator(result.end()));
}

}  // namespace

bool IsDottedAddress(std::u16string_view address) {
    if (address.empty() || address.find_first_not_of(u"0123456789.:") != std::u16string_view::npos)
        return false;
    const size_t colon = address.find(u':');
    return std::count(address.begin(), address.end(), u'.') == 3 &&
           std::count(address.begin(), address.end(), u':') == 1 &&
           address.find(u'.', colon) == std::u16string_view::npos;
}

int CompareProxyAddresses(std::u16string_view a, std::u16string_view b) {
    const bool dottedA = IsDottedAddress(a);
    const bool dottedB = IsDottedAddress(b);
    if (dottedA != dottedB)
        return dottedA ? 1 : -1;
    if (!dottedA) {
        const std::u16string foldedA = FoldCase(a);
        const std::u16string foldedB = FoldCase(b);
        return foldedA.compare(foldedB) < 0 ? -1 : foldedA == foldedB ? 0 : 1;
    }
    const auto numbersA = DottedNumbers(a);
    const auto numbersB = DottedNumbers(b);
    for (size_t i = 0; i < numbersA.size(); ++i) {
        if (numbersA[i] != numbersB[i])
            return numbersA[i] < numbersB[i] ? -1 : 1;
    }
    return 0;
}

void SortEntriesBySpeed(std::vector<std::unique_ptr<ProxyC>>& entries) {
    // The lowest speed, the later one on a tie, goes to the front each time.
    SelectIntoFront(entries, [](const std::vector<std::unique_ptr<ProxyC>>& left) {
        size_t lowest = 0;
        double lowestSpeed = left[0]->GetSpeed();
        for (size_t i = 1; i < left.size(); ++i) {
            const double speed = left[i]->GetSpeed();
            if (speed <= lowestSpeed) {
                lowest = i;
                lowestSpeed = speed;
            }
        }
        return lowest;
    });
}

void SortEntriesByAddress(std::vector<std::unique_ptr<ProxyC>>& entries) {
    // The greatest address, the earlier one on a tie, goes to the front each time.
    SelectIntoFront(entries, [](const std::vector<std::unique_ptr<ProxyC>>& left) {
        size_t greatest = 0;
        for (size_t i = 1; i < left.size(); ++i) {
            if (CompareProxyAddresses(left[i]->GetAddress(), left[greatest]->GetAddress()) > 0)
                greatest = i;
        }
        return greatest;
    });
}

}  // namespace lumexo
