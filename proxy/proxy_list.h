#pragma once
// The proxy list as the third option of the proxies page: it renders the list into the page,
// answers the page's proxy events, and stores the live entries in the registry value
// "ProxyList" (REG_MULTI_SZ: address, speed as "%.1lf", ... and the closing empty string). It is
// never written to the options file.
//
// User-interface thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "options/option.h"
#include "options/option_value.h"
#include "proxy/proxy_manager.h"

namespace lumexo {

class OptionsC;

inline constexpr std::u16string_view kProxyListOption = u"ProxyList";
inline constexpr std::u16string_view kProxyListDiv = u"ProxyList";
inline constexpr std::u16string_view kNoTestPageText =
    u"Please specify a test page in the options section.";
inline constexpr std::u16string_view kProxyPageTitle = u"Proxy Servers";
inline constexpr std::u16string_view kImportProxiesTitle = u"Import Proxies";
inline constexpr std::u16string_view kExportProxiesTitle = u"Export Proxies";
inline constexpr std::u16string_view kProxyFileAccessError = u"Unable to access file.";
inline constexpr std::u16string_view kProxyFileNoAddress = u"The file holds no host:port address.";
inline constexpr std::u16string_view kProxyFileExportError =
    u"The proxy list could not be written to the file.";
// Bad lines named one by one in the import's message; the rest are counted.
inline constexpr std::size_t kBadLinesShown = 10;

// The inner value of the list option: the manager's live entries in their stored form.
class ProxyValueC final : public InnerBaseC {
  public:
    explicit ProxyValueC(ProxyManagerC* manager) : m_manager(manager) {}
    // Marks every entry unconfirmed, adds or revives each stored pair in stored order, then
    // removes what the value did not confirm. False, list unchanged, when it cannot be read.
    bool LoadFromRegistry(HKEY key, std::u16string_view valueName) override;
    // Writes the live entries; nothing when the key cannot be opened.
    bool SaveToRegistry(HKEY key, std::u16string_view valueName) override;

    // The stored form of the live entries, terminators included.
    std::u16string StoredForm() const;
    // Applies a stored form to the list as LoadFromRegistry does.
    void LoadStoredForm(std::u16string_view data);

  private:
    ProxyManagerC* m_manager;
};

// The texts the Add Proxy Server dialog answers; both empty when it was cancelled.
struct AddProxyAnswer {
    std::u16string address;
    std::u16string port;
};
using AddProxyDialogRunner = std::function<AddProxyAnswer(HWND ownerWindow)>;

// Which file the proxies page asks for: one to import from or one to export to.
enum class ProxyFileAction { kImport, kExport };
// Answers the chosen path, or nothing when the user cancelled.
using ProxyFileDialogRunner =
    std::function<std::optional<std::u16string>(HWND ownerWindow, ProxyFileAction action)>;

class ProxyListC final : public OptionI, public ProxyPageCellsI {
  public:
    ProxyListC(OptionsC* options,
               ProxyManagerC* manager,
               HWND ownerWindow,
               AddProxyDialogRunner runAddDialog,
               ProxyFileDialogRunner runFileDialog);

    OptionType GetType() const override { return OptionType::kProxyList; }
    std::u16string GetName() const override { return std::u16string(kProxyListOption); }
    OptionValueC GetValue() const override { return m_value; }
    void ReadFromPage(IWebBrowser2*) override {}
    // Renders the list into the DIV "ProxyList".
    void WriteToPage(IWebBrowser2* browser) override;
    bool HandleEvent(IWebBrowser2* browser,
                     HWND ownerWindow,
                     std::u16string_view eventName) override;
    void SetValue(const OptionValueC&) override {}
    bool IsInFile() const override { return false; }

    // ProxyPageCellsI: one entry's cell, by its DIV id; a missing DIV is skipped.
    void RedrawSpeedCell(IWebBrowser2* browser, const ProxyC& entry) override;
    void RedrawEnableCell(IWebBrowser2* browser, ProxyC& entry) override;

  private:
    // "OnImport": merges the addresses of a chosen text file into the list as adding does,
    // saves it once and redraws; bad lines are named in a message.
    void Import(IWebBrowser2* browser, HWND owner);
    // "OnExport": writes the live addresses to a chosen text file, asking before replacing one.
    void Export(HWND owner);
    // The test options as the page shows them now: the page, or nothing when it is empty (the
    // user has then been told).
    std::optional<std::u16string> ReadTestPage(IWebBrowser2* browser,
                                               HWND ownerWindow,
                                               int* timeout);
    // The entry named by the rest of an event name behind `prefix`; null for 0 or an unknown
    // handle. `matched` tells whether the event name had the prefix and a rest short enough.
    ProxyC* EntryOfEvent(std::u16string_view eventName,
                         std::u16string_view prefix,
                         bool* matched) const;

    OptionsC* m_options;
    ProxyManagerC* m_manager;
    OptionValueC m_value;
    HWND m_ownerWindow;
    AddProxyDialogRunner m_runAddDialog;
    ProxyFileDialogRunner m_runFileDialog;
};

}  // namespace lumexo
