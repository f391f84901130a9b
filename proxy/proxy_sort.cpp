#include "proxy/proxy_sort.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <string>
#include <utility>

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

// What an address sorts by, worked out once per entry rather than in every comparison.
struct AddressKey {
    bool dotted = false;
    std::u16string folded;               // host names
    std::array<long long, 5> numbers{};  // dotted addresses
};

AddressKey KeyOf(std::u16string_view address) {
    AddressKey key;
    key.dotted = IsDottedAddress(address);
    if (key.dotted)
        key.numbers = DottedNumbers(address);
    else
        key.folded = FoldCase(address);
    return key;
}

int CompareKeys(const AddressKey& a, const AddressKey& b) {
    if (a.dotted != b.dotted)
        return a.dotted ? 1 : -1;
    if (!a.dotted) {
        const int order = a.folded.compare(b.folded);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    for (size_t i = 0; i < a.numbers.size(); ++i) {
        if (a.numbers[i] != b.numbers[i])
            return a.numbers[i] < b.numbers[i] ? -1 : 1;
    }
    return 0;
}

// Moves the items into a result built from the front, taking each time the one `pick` chooses
// among those left.
template <typename Item, typename Pick>
void SelectIntoFront(std::vector<Item>& items, Pick pick) {
    std::deque<Item> result;
    while (!items.empty()) {
        const size_t chosen = pick(items);
        result.push_front(std::move(items[chosen]));
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(chosen));
    }
    items.assign(std::make_move_iterator(result.begin()), std::make_move_iterator(result.end()));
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
    return CompareKeys(KeyOf(a), KeyOf(b));
}

void SortEntriesBySpeed(std::vector<std::unique_ptr<ProxyC>>& entries) {
    // Each speed is read once: a test that ends meanwhile cannot change it in the middle.
    std::vector<std::pair<double, std::unique_ptr<ProxyC>>> keyed;
    keyed.reserve(entries.size());
    bool anyNan = false;
    for (std::unique_ptr<ProxyC>& entry : entries) {
        const double speed = entry->GetSpeed();
        anyNan = anyNan || std::isnan(speed);
        keyed.emplace_back(speed, std::move(entry));
    }
    if (!anyNan) {
        // Highest first, equal speeds in their order: what taking the lowest, the later one on a
        // tie, to the front each time leaves.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
    } else {
        // A speed that is not a number compares with nothing, so where it ends depends on the
        // positions the selection meets it in: the selection itself runs.
        SelectIntoFront(keyed, [](const auto& left) {
            size_t lowest = 0;
            for (size_t i = 1; i < left.size(); ++i) {
                if (left[i].first <= left[lowest].first)
                    lowest = i;
            }
            return lowest;
        });
    }
    for (size_t i = 0; i < keyed.size(); ++i)
        entries[i] = std::move(keyed[i].second);
}

void SortEntriesByAddress(std::vector<std::unique_ptr<ProxyC>>& entries) {
    // Taking the greatest address, the earlier one on a tie, to the front each time leaves them
    // ascending with equal ones in reverse order: a stable sort of the reversed sequence.
    std::vector<std::pair<AddressKey, std::unique_ptr<ProxyC>>> keyed;
    keyed.reserve(entries.size());
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        AddressKey key = KeyOf((*entry)->GetAddress());
        keyed.emplace_back(std::move(key), std::move(*entry));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return CompareKeys(a.first, b.first) < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        entries[i] = std::move(keyed[i].second);
}

}  // namespace lumexo
