#include "options/options.h"

#include "options/option_types.h"
#include "options/page_helpers.h"
#include "platform/browser/web_browser.h"

namespace lumexo {

OptionsC::OptionsC(std::u16string registrySubKey, std::u16string pageBase, std::u16string pageName)
    : m_registrySubKey(std::move(registrySubKey)),
      m_pageBase(std::move(pageBase)),
      m_pageName(std::move(pageName)) {}

OptionsC::~OptionsC() = default;

OptionI* OptionsC::AddOption(std::u16string_view name,
                             InFile inFile,
                             OptionType type,
                             const OptionValueC& defaultValue,
                             bool loadNow) {
    return AddOptionObject(name, CreateOption(type, std::u16string(name), inFile, defaultValue),
                           loadNow);
}

OptionI* OptionsC::AddOptionObject(std::u16string_view name,
                                   std::unique_ptr<OptionI> option,
                                   bool loadNow) {
    if (!option)
        return nullptr;
    OptionI* added = option.get();
    auto found = m_options.find(name);
    if (found == m_options.end()) {
        m_options.emplace(std::u16string(name), std::move(option));
    } else {
        if (m_busyDepth > 0)
            m_retired.push_back(std::move(found->second));
        found->second = std::move(option);
    }
    if (loadNow)
        LoadFromRegistry(*added);
    return added;
}

OptionI* OptionsC::AddOptionWithCallback(std::u16string_view name,
                                         InFile inFile,
                                         OptionType type,
                                         const OptionValueC& defaultValue,
                                         EditCallback callback,
                                         std::uintptr_t userData) {
    auto option = CreateOption(type, std::u16string(name), inFile, defaultValue);
    if (!option)
        return nullptr;
    option->SetEditCallback(callback, userData);
    return AddOptionObject(name, std::move(option), false);
}

OptionI* OptionsC::FindOption(std::u16string_view name) const {
    const auto found = m_options.find(name);
    return found == m_options.end() ? nullptr : found->second.get();
}

bool OptionsC::GetBool(std::u16string_view name) const {
    const OptionI* option = FindOption(name);
    return option && option->GetValue().AsBool();
}

int OptionsC::GetInt(std::u16string_view name) const {
    const OptionI* option = FindOption(name);
    return option ? option->GetValue().AsInt() : 0;
}

double OptionsC::GetDouble(std::u16string_view name) const {
    const OptionI* option = FindOption(name);
    return option ? option->GetValue().AsDouble() : 0.0;
}

std::u16string OptionsC::GetString(std::u16string_view name) const {
    const OptionI* option = FindOption(name);
    return option ? option->GetValue().AsString() : std::u16string();
}

std::optional<StringList> OptionsC::GetList(std::u16string_view name) const {
    const OptionI* option = FindOption(name);
    if (!option)
        return std::nullopt;
    const OptionValueC value = option->GetValue();
    if (const StringList* items = value.AsList())
        return *items;
    return std::nullopt;
}

std::optional<StringList> OptionsC::GetOffList(std::u16string_view name) const {
    const OptionI* option = FindOption(name);
    if (!option)
        return std::nullopt;
    const OptionValueC value = option->GetValue();
    if (const StringList* items = value.AsSecondList())
        return *items;
    return std::nullopt;
}

bool OptionsC::ShowPage(IWebBrowser2* browser, bool renderNow) {
    BusyScope busy(*this);
    if (!NavigateToPage(browser, m_pageBase, m_pageName))
        return false;
    if (renderNow)
        RenderPage(browser);
    return true;
}

bool OptionsC::HandleEventUrl(IWebBrowser2* browser,
                              HWND ownerWindow,
                              std::u16string_view url,
                              bool* closed,
                              GoBackOnOk goBack,
                              std::optional<std::u16string_view> initialFolder) {
    // 1. Not this page unless the raw URL names it (case-sensitive).
    if (url.find(m_pageName) == std::u16string_view::npos)
        return false;
    BusyScope busy(*this);
    // 2. The options' own events, in name order.
    const std::u16string pageUrlBase = m_pageBase + u"/" + m_pageName;
    for (const auto& name : OptionNames()) {
        OptionI* option = FindOption(name);
        if (option && option->HandleEvent(browser, ownerWindow, pageUrlBase, url))
            return true;
    }
    // 3 to 6. The container's events.
    if (UrlMatches(m_pageBase, m_pageName + u"/OnSaveAsFile", url)) {
        SaveFileDialog(browser, ownerWindow, initialFolder, std::nullopt);
        return true;
    }
    if (UrlMatches(m_pageBase, m_pageName + u"/OnLoadFromFile", url)) {
        LoadFileDialog(browser, ownerWindow, initialFolder);
        return true;
    }
    if (UrlMatches(m_pageBase, m_pageName + u"/OnOk", url)) {
        CommitPage(browser);
        if (goBack == GoBackOnOk::kYes && browser)
            browser->GoBack();
        if (closed)
            *closed = true;
        return true;
    }
    if (UrlMatches(m_pageBase, m_pageName + u"/OnCancel", url)) {
        // The stored values also go back into the page, so that the commit that follows when
        // the browser leaves the page stores them again instead of the discarded edits.
        LoadAllFromRegistry();
        for (const auto& name : OptionNames()) {
            if (OptionI* option = FindOption(name))
                option->WriteToPage(browser);
        }
        if (browser)
            browser->GoBack();
        return true;
    }
    // 7. Anything else below the page is swallowed.
    return UrlStartsWith(m_pageBase, m_pageName + u"/", url);
}

void OptionsC::CommitPage(IWebBrowser2* browser) {
    BusyScope busy(*this);
    for (const auto& name : OptionNames()) {
        OptionI* option = FindOption(name);
        if (!option)
            continue;
        if (browser)
            option->ReadFromPage(browser);
        option->GetValue().SaveToRegistry(m_registrySubKey, name);
    }
}

bool OptionsC::IsOnPage(std::u16string_view url) const {
    return UrlStartsWith(m_pageBase, m_pageName, url);
}

void OptionsC::RenderPage(IWebBrowser2* browser) {
    BusyScope busy(*this);
    for (const auto& name : OptionNames()) {
        OptionI* option = FindOption(name);
        if (!option)
            continue;
        LoadFromRegistry(*option);
        option->WriteToPage(browser);
    }
}

std::vector<std::u16string> OptionsC::OptionNames() const {
    std::vector<std::u16string> names;
    names.reserve(m_options.size());
    for (const auto& entry : m_options)
        names.push_back(entry.first);
    return names;
}

void OptionsC::LoadFromRegistry(OptionI& option) const {
    // A value that cannot be read keeps the option's current value.
    option.GetValue().LoadFromRegistry(m_registrySubKey, option.GetName());
}

void OptionsC::LoadAllFromRegistry() {
    for (const auto& name : OptionNames()) {
        if (OptionI* option = FindOption(name))
            LoadFromRegistry(*option);
    }
}

}  // namespace lumexo
