/*
 * Keeps a page's options in a map by name and moves their values between the registry, the browser
 * page and memory. Values travel through the handle that GetValue answers; it shares the option's
 * inner object, so loading through it changes the option itself. RenderPage goes from registry to
 * page, CommitPage from page to registry, and HandleEventUrl turns a navigation into a commit, a
 * reload, a dialog or a call to an option's own handler. Names are looked up again during a walk,
 * because dispatched messages may replace an option meanwhile.
 */
#include "options/options.h"

#include "options/option_registry.h"
#include "options/option_types.h"
#include "options/page_helpers.h"
#include "platform/base/trace_log.h"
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
                             LoadNow loadNow) {
    return AddOptionObject(name, CreateOption(type, std::u16string(name), inFile, defaultValue),
                           loadNow);
}

// Pointers to a replaced option die with it: at once when nothing is running, otherwise when the
// outermost BusyScope ends. `name` needs to equal the option's GetName(), since loading uses that
// name while CommitPage saves under the map key.
OptionI* OptionsC::AddOptionObject(std::u16string_view name,
                                   std::unique_ptr<OptionI> option,
                                   LoadNow loadNow) {
    if (!option)
        return nullptr;
    OptionI* added = option.get();
    auto found = m_options.find(name);
    if (found == m_options.end()) {
        m_options.emplace(std::u16string(name), std::move(option));
    } else {
        // A caller further up the stack may still be inside the old option, for example in its
        // HandleEvent, so it is parked here instead of being destroyed by the assignment below.
        if (m_busyDepth > 0)
            m_retired.push_back(std::move(found->second));
        found->second = std::move(option);
    }
    if (loadNow == LoadNow::kYes) {
        const ScopedHKey key = OpenOptionKey(m_registrySubKey, OptionKeyAccess::kRead);
        LoadFromRegistry(key.Get(), *added);
    }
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
    // Set before the option joins the map, so it cannot be found there without its callback. The
    // value stays at the default until a later load.
    option->SetEditCallback(callback, userData);
    return AddOptionObject(name, std::move(option), LoadNow::kNo);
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
    // The named handle holds a reference to the inner object, so the list that `items` points to
    // stays alive until it has been copied.
    const OptionValueC value = option->GetValue();
    if (const StringList* items = value.AsList())
        return *items;
    // An option of another kind ends here like an unknown name, whereas a list without items gives
    // an engaged, empty result.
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

bool OptionsC::ShowPage(IWebBrowser2* browser, RenderNow renderNow) {
    BusyScope busy(*this);
    if (!NavigateToPage(browser, m_pageBase, m_pageName))
        return false;
    if (renderNow == RenderNow::kYes)
        RenderPage(browser);
    return true;
}

bool OptionsC::HandleEventUrl(IWebBrowser2* browser,
                              HWND ownerWindow,
                              const EventUrl& url,
                              bool* closed,
                              GoBackOnOk goBack,
                              std::optional<std::u16string_view> initialFolder) {
    // 1. Not this page unless the raw URL names it (case-sensitive).
    if (url.raw.find(m_pageName) == std::u16string::npos)
        return false;
    // Built for the incoming URL's own kind, so that like is compared with like. An empty result
    // must stop here, or the last test would look for a bare "/".
    const std::u16string pageUrl = PageUrl(url.kind);
    if (pageUrl.empty())
        return false;
    BusyScope busy(*this);
    // With P as the page URL, P/OnOk is handled in this block, P/Other is swallowed by the test at
    // the end unless an option claims it, and P itself lacks the slash which that test requires.
    if (url.pageUrl == pageUrl) {
        // 2. The options' own events, in name order.
        for (const auto& name : OptionNames()) {
            OptionI* option = FindOption(name);
            if (option && option->HandleEvent(browser, ownerWindow, url.event))
                return true;
        }
        // 3 to 6. The container's events.
        if (IsEvent(url.event, u"OnSaveAsFile")) {
            SaveFileDialog(browser, ownerWindow, initialFolder, std::nullopt);
            return true;
        }
        if (IsEvent(url.event, u"OnLoadFromFile")) {
            LoadFileDialog(browser, ownerWindow, initialFolder);
            return true;
        }
        if (IsEvent(url.event, u"OnOk")) {
            // Commit before going back: the page's fields can be read only while the browser still
            // shows it.
            CommitPage(browser);
            if (goBack == GoBackOnOk::kYes && browser && FAILED(browser->GoBack()))
                Trace(u"options: the browser cannot go back from the page");
            if (closed)
                *closed = true;
            return true;
        }
        if (IsEvent(url.event, u"OnCancel")) {
            // The stored values also go back into the page, so that the commit that follows
            // when the browser leaves the page stores them again instead of the discarded
            // edits.
            LoadAllFromRegistry();
            for (const auto& name : OptionNames()) {
                if (OptionI* option = FindOption(name))
                    option->WriteToPage(browser);
            }
            // Cancel goes back whatever `goBack` says and leaves `closed` untouched.
            if (browser && FAILED(browser->GoBack()))
                Trace(u"options: the browser cannot go back from the page");
            return true;
        }
    }
    // 7. Anything else below the page is swallowed.
    return url.StartsWith(pageUrl + u"/");
}

void OptionsC::CommitPage(IWebBrowser2* browser) {
    BusyScope busy(*this);
    LSTATUS status = ERROR_SUCCESS;
    const ScopedHKey key = OpenOptionKey(m_registrySubKey, OptionKeyAccess::kWrite, &status);
    if (!key)
        Trace(u"options: cannot open %s to save the page (error %d)", m_registrySubKey,
              static_cast<int>(status));
    for (const auto& name : OptionNames()) {
        OptionI* option = FindOption(name);
        if (!option)
            continue;
        // Reading comes before the GetValue below so that the save sees the edits. Without a
        // browser the values in memory are stored as they are.
        if (browser)
            option->ReadFromPage(browser);
        // The page's values still reach the options when the key cannot be written.
        if (key && !option->GetValue().SaveToRegistry(key.Get(), name))
            Trace(u"options: saving %s under %s failed", name, m_registrySubKey);
    }
}

bool OptionsC::IsOnPage(const EventUrl& url) const {
    const std::u16string pageUrl = PageUrl(url.kind);
    // Any URL starts with an empty prefix, so an empty page URL has to be ruled out first.
    return !pageUrl.empty() && url.StartsWith(pageUrl);
}

void OptionsC::RenderPage(IWebBrowser2* browser) {
    BusyScope busy(*this);
    const ScopedHKey key = OpenOptionKey(m_registrySubKey, OptionKeyAccess::kRead);
    for (const auto& name : OptionNames()) {
        OptionI* option = FindOption(name);
        if (!option)
            continue;
        // Stored values replace those in memory, so anything not yet committed is lost here. Code
        // that wants to show uncommitted values has to call WriteToPage directly, as
        // LoadFileDialog does.
        LoadFromRegistry(key.Get(), *option);
        option->WriteToPage(browser);
    }
}

// Copies the keys in the map's sorted order. An option added during a walk waits for the next one,
// and a replaced option is reached through its successor.
std::vector<std::u16string> OptionsC::OptionNames() const {
    std::vector<std::u16string> names;
    names.reserve(m_options.size());
    for (const auto& entry : m_options)
        names.push_back(entry.first);
    return names;
}

void OptionsC::LoadFromRegistry(HKEY key, OptionI& option) const {
    // A value that is missing or cannot be read keeps the option's current value (a page shown
    // for the first time keeps its defaults), so the answer is not needed.
    (void)option.GetValue().LoadFromRegistry(key, option.GetName());
}

void OptionsC::LoadAllFromRegistry() {
    // Opens no BusyScope of its own: the cancel branch that calls this already holds one.
    const ScopedHKey key = OpenOptionKey(m_registrySubKey, OptionKeyAccess::kRead);
    for (const auto& name : OptionNames()) {
        if (OptionI* option = FindOption(name))
            LoadFromRegistry(key.Get(), *option);
    }
}

std::u16string OptionsC::PageUrl(EventUrl::Kind kind) const {
    return PageRelativeUrl(kind, m_pageBase, m_pageName);
}

}  // namespace lumexo
