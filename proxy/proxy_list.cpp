#include "proxy/proxy_list.h"

#include <filesystem>
#include <memory>

#include "broker/client/broker_client.h"
#include "options/option_registry.h"
#include "options/options.h"
#include "options/options_file.h"
#include "options/page_helpers.h"
#include "platform/base/format.h"
#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/html/html_element.h"
#include "platform/system/file_operations.h"
#include "platform/system/temp_files.h"
#include "platform/ui/message_box.h"
#include "proxy/proxy_table.h"
#include "proxy/proxy_text_file.h"

namespace lumexo {
namespace {

// Longest handle text an event URL may carry behind its prefix.
constexpr size_t kHandleCapacity = 32;
// What a stored pair takes beside its address as a rule: two terminators and a speed of up to
// six digits, the point and one decimal.
constexpr size_t kSpeedRoom = 10;

// The next NUL-terminated string of a stored form from `pos`; the end of the data ends one too.
std::u16string_view NextString(std::u16string_view data, size_t& pos) {
    if (pos >= data.size())
        return {};
    const size_t end = std::min(data.find(u'\0', pos), data.size());
    std::u16string_view text = data.substr(pos, end - pos);
    pos = end + 1;
    return text;
}

}  // namespace

std::u16string ProxyValueC::StoredForm() const {
    // Room for the addresses, their terminators and speeds of a few digits, so the value is
    // built in one allocation as a rule.
    size_t size = 1;
    for (int i = 0; i < m_manager->Count(); ++i) {
        if (const ProxyC* entry = m_manager->At(i); entry && entry->IsLive())
            size += entry->GetAddress().size() + kSpeedRoom;
    }
    std::u16string data;
    data.reserve(size);
    for (int i = 0; i < m_manager->Count(); ++i) {
        const ProxyC* entry = m_manager->At(i);
        if (!entry || !entry->IsLive())
            continue;
        data += entry->GetAddress();
        data += u'\0';
        // Untested and failed entries, the most common ones, need no formatting.
        if (const double speed = entry->GetSpeed(); speed != 0)
            data += Format(u"%.1lf", speed);
        else
            data += u"0.0";
        data += u'\0';
    }
    data += u'\0';
    return data;
}

bool ProxyValueC::SaveToRegistry(HKEY key, std::u16string_view valueName) {
    return WriteOptionMultiString(key, valueName, StoredForm());
}

bool ProxyValueC::LoadFromRegistry(HKEY key, std::u16string_view valueName) {
    const std::optional<std::u16string> data =
        ReadOptionData(key, valueName, RegistryReadSize::kGrowable);
    if (!data)
        return false;
    LoadStoredForm(*data);
    return true;
}

void ProxyValueC::LoadStoredForm(std::u16string_view data) {
    const ProxyManagerC::BrowserProxySnapshot snapshot(*m_manager);
    // Running entries and the browser's proxy refuse the mark and so stay listed.
    for (int i = 0; i < m_manager->Count(); ++i)
        m_manager->At(i)->SetRemoval(kUnconfirmed);
    {
        const ProxyManagerC::EntryMoveBatch moves(*m_manager);
        size_t pos = 0;
        for (;;) {
            const std::u16string_view address = NextString(data, pos);
            if (address.empty())
                break;
            const std::u16string_view speed = NextString(data, pos);
            if (speed.empty())
                break;
            m_manager->AddProxy(address, ScanDouble(speed).value_or(0));
        }
    }
    for (int i = 0; i < m_manager->Count(); ++i) {
        ProxyC* entry = m_manager->At(i);
        if (entry->GetRemoval() == kUnconfirmed)
            entry->SetRemoval(kRemoved);
    }
}

ProxyListC::ProxyListC(OptionsC* options,
                       ProxyManagerC* manager,
                       HWND ownerWindow,
                       AddProxyDialogRunner runAddDialog,
                       ProxyFileDialogRunner runFileDialog)
    : m_options(options),
      m_manager(manager),
      m_value(ValueKind::kProxy, MakeRef<ProxyValueC>(manager)),
      m_ownerWindow(ownerWindow),
      m_runAddDialog(std::move(runAddDialog)),
      m_runFileDialog(std::move(runFileDialog)) {}

void ProxyListC::WriteToPage(IWebBrowser2* browser) {
    HtmlElement* div = FindDiv(browser, kProxyListDiv);
    if (div && !div->SetInnerHtml(RenderProxyTable(*m_manager)))
        Trace(u"proxy list: the proxy table cannot be drawn into the page");
}

void ProxyListC::RedrawSpeedCell(IWebBrowser2* browser, const ProxyC& entry) {
    HtmlElement* div = FindDiv(browser, SpeedCellId(entry));
    if (div && !div->SetInnerHtml(RenderSpeedCell(entry)))
        Trace(u"proxy list: a speed cell cannot be drawn into the page");
}

void ProxyListC::RedrawEnableCell(IWebBrowser2* browser, ProxyC& entry) {
    HtmlElement* div = FindDiv(browser, EnableCellId(entry));
    if (div && !div->SetInnerHtml(RenderEnableCell(*m_manager, entry)))
        Trace(u"proxy list: an enable cell cannot be drawn into the page");
}

std::optional<std::u16string> ProxyListC::ReadTestPage(IWebBrowser2* browser,
                                                       HWND ownerWindow,
                                                       int* timeout) {
    for (std::u16string_view name : {u"ProxyTestPage", u"ProxyTimeOut"}) {
        if (OptionI* option = m_options->FindOption(name))
            option->ReadFromPage(browser);
    }
    std::u16string page = m_options->GetString(u"ProxyTestPage");
    *timeout = m_options->GetInt(u"ProxyTimeOut");
    if (page.empty()) {
        MessageBox(ownerWindow, kNoTestPageText, kProxyPageTitle, MB_OK);
        return std::nullopt;
    }
    return page;
}

void ProxyListC::Import(IWebBrowser2* browser, HWND owner) {
    const std::optional<std::u16string> path =
        m_runFileDialog ? m_runFileDialog(owner, ProxyFileAction::kImport) : std::nullopt;
    if (!path)
        return;
    std::optional<std::string> bytes = ReadWholeFile(*path);
    if (!bytes) {
        // Reading gives nothing for an empty file too, which merely holds no address.
        std::error_code error;
        if (std::filesystem::file_size(U8(*path), error) != 0 || error) {
            MessageBox(owner, kProxyFileAccessError, kImportProxiesTitle, MB_OK | MB_ICONWARNING);
            return;
        }
        bytes.emplace();
    }
    const ProxyTextFile file = ParseProxyText(*bytes);
    if (!file.addresses.empty()) {
        // One notification, so the context saves the list once; it is due even when every
        // address was listed already, since those moved to the end.
        ProxyManagerC::ListChangeBatch batch(*m_manager);
        const ProxyManagerC::EntryMoveBatch moves(*m_manager);
        for (const std::u16string& address : file.addresses)
            m_manager->AddProxy(address, 0);
        m_manager->NotifyListChanged();
    }
    WriteToPage(browser);
    if (file.addresses.empty() && file.badLines.empty()) {
        MessageBox(owner, kProxyFileNoAddress, kImportProxiesTitle, MB_OK | MB_ICONWARNING);
    } else if (!file.badLines.empty()) {
        const std::u16string text = Format(u"%d address%s imported; these lines were skipped:\n\n",
                                           static_cast<int>(file.addresses.size()),
                                           file.addresses.size() == 1 ? u"" : u"es") +
                                    BadProxyLinesMessage(file.badLines, kBadLinesShown);
        MessageBox(owner, text, kImportProxiesTitle, MB_OK | MB_ICONWARNING);
    }
}

void ProxyListC::Export(HWND owner) {
    for (;;) {
        const std::optional<std::u16string> path =
            m_runFileDialog ? m_runFileDialog(owner, ProxyFileAction::kExport) : std::nullopt;
        if (!path)
            return;
        if (FileExists(*path) &&
            MessageBox(owner, kReplaceQuestion, kExportProxiesTitle, MB_YESNO) != IDYES)
            continue;
        if (SaveBytesToFile(ProxyTextOf(*m_manager), *path, u"txt", kBrokerId))
            return;
        MessageBox(owner, kProxyFileExportError, kExportProxiesTitle, MB_OK | MB_ICONWARNING);
    }
}

ProxyC* ProxyListC::EntryOfEvent(std::u16string_view eventName,
                                 std::u16string_view prefix,
                                 bool* matched) const {
    const std::u16string lowerPrefix = AsciiLower(prefix);
    *matched = eventName.starts_with(lowerPrefix) &&
               eventName.size() - lowerPrefix.size() < kHandleCapacity;
    if (!*matched)
        return nullptr;
    const std::u16string_view handle = eventName.substr(lowerPrefix.size());
    if (handle.empty() || handle.find_first_not_of(u"0123456789") != std::u16string_view::npos)
        return nullptr;
    return m_manager->FindByHandle(IntegerOfText(handle));
}

bool ProxyListC::HandleEvent(IWebBrowser2* browser,
                             HWND ownerWindow,
                             std::u16string_view eventName) {
    HWND owner = ownerWindow ? ownerWindow : m_ownerWindow;
    if (IsEvent(eventName, u"OnSortByAddress")) {
        m_manager->SortByAddress();
        WriteToPage(browser);
        return true;
    }
    if (IsEvent(eventName, u"OnSortBySpeed")) {
        m_manager->SortBySpeed();
        WriteToPage(browser);
        return true;
    }
    if (IsEvent(eventName, u"OnDeleteAll")) {
        for (int i = 0; i < m_manager->Count(); ++i)
            m_manager->At(i)->SetRemoval(kRemoved);
        WriteToPage(browser);
        return true;
    }
    if (IsEvent(eventName, u"OnManualAdd")) {
        const AddProxyAnswer answer = m_runAddDialog ? m_runAddDialog(owner) : AddProxyAnswer{};
        if (!answer.address.empty() && !answer.port.empty()) {
            m_manager->AddProxy(answer.address + u":" + answer.port, 0);
            WriteToPage(browser);
        }
        return true;
    }
    if (IsEvent(eventName, u"OnImport")) {
        Import(browser, owner);
        return true;
    }
    if (IsEvent(eventName, u"OnExport")) {
        Export(owner);
        return true;
    }
    if (IsEvent(eventName, u"OnTestAll")) {
        int timeout = 0;
        if (std::optional<std::u16string> page = ReadTestPage(browser, owner, &timeout))
            m_manager->TestAll(*page, timeout);
        return true;
    }

    bool matched = false;
    if (ProxyC* entry = EntryOfEvent(eventName, u"OnEnableProxy", &matched); matched) {
        if (entry) {
            // A failed switch still redraws both boxes, which then show the real state.
            (void)entry->Apply();
            m_manager->SetCurrentProxy(browser, entry);
        }
        return true;
    }
    if (ProxyC* entry = EntryOfEvent(eventName, u"OnDisableProxy", &matched); matched) {
        if (entry) {
            (void)m_manager->DisableBrowserProxy();
            m_manager->SetCurrentProxy(browser, nullptr);
        }
        return true;
    }
    if (ProxyC* entry = EntryOfEvent(eventName, u"OnTest", &matched); matched) {
        if (entry) {
            int timeout = 0;
            if (std::optional<std::u16string> page = ReadTestPage(browser, owner, &timeout))
                entry->StartTest(*page, timeout);
        }
        return true;
    }
    if (ProxyC* entry = EntryOfEvent(eventName, u"OnDelete", &matched); matched) {
        if (entry) {
            entry->SetRemoval(kRemoved);
            WriteToPage(browser);
        }
        return true;
    }
    if (ProxyC* entry = EntryOfEvent(eventName, u"OnAbort", &matched); matched) {
        if (entry)
            entry->AbortTest();
        return true;
    }
    return false;
}

}  // namespace lumexo
