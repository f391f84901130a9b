#include "host/page/page_style_sheets.h"

#include <string_view>

namespace lumexo::host {

PageStyleSheets::PageStyleSheets(LoadContext loading, std::function<void()> onArrived)
    : m_loading(loading), m_onArrived(std::move(onArrived)) {}

PageStyleSheets::~PageStyleSheets() = default;

std::optional<std::string> PageStyleSheets::Text(const std::u16string& url) {
    if (url.empty())
        return std::string();
    if (auto it = m_entries.find(url); it != m_entries.end())
        return it->second.text;
    Entry& entry = m_entries[url];
    // The loader answers on a later turn of the message loop, never from inside StartLoad.
    entry.load = StartLoad(url, m_loading,
                           [this, url](LoadResult result) { OnLoaded(url, std::move(result)); });
    if (!entry.load)
        entry.text = std::string();
    return entry.text;
}

void PageStyleSheets::OnLoaded(const std::u16string& url, LoadResult result) {
    auto it = m_entries.find(url);
    if (it == m_entries.end())
        return;
    Entry& entry = it->second;
    // A sheet that is not there styles nothing, as an empty one; a sheet in a legacy character
    // set keeps its ASCII selectors and properties either way.
    if (!result.ok)
        result.body.clear();
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (std::string_view(result.body).substr(0, kByteOrderMark.size()) == kByteOrderMark)
        result.body.erase(0, kByteOrderMark.size());
    entry.text = std::move(result.body);
    if (m_onArrived)
        m_onArrived();
}

bool PageStyleSheets::AllAnswered() const {
    for (const auto& [url, entry] : m_entries) {
        if (!entry.text)
            return false;
    }
    return true;
}

}  // namespace lumexo::host
