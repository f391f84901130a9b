#pragma once
// The options container behind an options page: it owns the page's options by name, knows the
// registry sub-key that stores them and where the page lives, shows and renders the page,
// commits its edits, and turns navigations of the browser to event URLs of the page into
// actions.
//
// Event URLs: the page navigates to its own name, "/" and an event name beginning with "On";
// the browser resolves that below the page (res://<module>/proxies.htm/OnOk). The container's
// own events are "/OnOk", "/OnCancel", "/OnLoadFromFile" and "/OnSaveAsFile"; an option may
// claim others ("OnEdit" / "OnBrowse" + its name); anything else below the page is swallowed.
//
// User-interface thread only. NavigateToPage and the dialogs dispatch messages while they wait,
// so other navigation events (event URLs among them) may re-enter the container: every walk
// over the options takes a snapshot of the names, and an option replaced while a dispatch is
// running is destroyed only when the outermost dispatch ends.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options/option.h"
#include "options/page_helpers.h"
#include "options/string_list.h"
#include "platform/ui/hwnd.h"

namespace lumexo {

struct IWebBrowser2;

enum class GoBackOnOk { kNo, kYes };
// Whether an added option's value is read from the registry at once.
enum class LoadNow { kNo, kYes };
// Whether the page is rendered right after the navigation to it.
enum class RenderNow { kNo, kYes };

class OptionsI {
  public:
    virtual ~OptionsI() = default;
    // Creates an option of type 0 to 7 and adds it (replacing one of the same name); with
    // LoadNow::kYes its value is then loaded from the registry (a missing value keeps the
    // default). Answers the option, or null for another type id.
    virtual OptionI* AddOption(std::u16string_view name,
                               InFile inFile,
                               OptionType type,
                               const OptionValueC& defaultValue,
                               LoadNow loadNow) = 0;
    // Adds a ready option under `name`, taking it; loads it as AddOption does.
    virtual OptionI* AddOptionObject(std::u16string_view name,
                                     std::unique_ptr<OptionI> option,
                                     LoadNow loadNow) = 0;
    // AddOption without loading, then sets the option's edit callback and user data.
    virtual OptionI* AddOptionWithCallback(std::u16string_view name,
                                           InFile inFile,
                                           OptionType type,
                                           const OptionValueC& defaultValue,
                                           EditCallback callback,
                                           std::uintptr_t userData) = 0;
    // The option of that name (exact), or null.
    virtual OptionI* FindOption(std::u16string_view name) const = 0;
    // The option's value in that form; false, 0, 0.0, "" or nothing for an unknown name.
    virtual bool GetBool(std::u16string_view name) const = 0;
    virtual int GetInt(std::u16string_view name) const = 0;
    virtual double GetDouble(std::u16string_view name) const = 0;
    virtual std::u16string GetString(std::u16string_view name) const = 0;
    virtual std::optional<StringList> GetList(std::u16string_view name) const = 0;
    virtual std::optional<StringList> GetOffList(std::u16string_view name) const = 0;
    // Navigates the browser to the page and waits for it (NavigateToPage); with RenderNow::kYes
    // renders it right after. False when the navigation could not be started.
    [[nodiscard]] virtual bool ShowPage(IWebBrowser2* browser, RenderNow renderNow) = 0;
    // Dispatches one navigation URL, cracked once by the caller (CrackEventUrl); true when it
    // belonged to the page and was consumed (the caller then cancels the navigation).
    // `closed`, when given, is set by the OK event. `initialFolder` is where the load and save
    // dialogs start.
    virtual bool HandleEventUrl(IWebBrowser2* browser,
                                HWND ownerWindow,
                                const EventUrl& url,
                                bool* closed,
                                GoBackOnOk goBack,
                                std::optional<std::u16string_view> initialFolder) = 0;
    // For every option in name order: read it from the page (when a browser is given), then
    // save it to the registry through one key opened for the whole commit. A value that cannot
    // be saved is traced, not shown: the user did not ask for a save.
    virtual void CommitPage(IWebBrowser2* browser) = 0;
    // Whether `url` is the page or below it (a plain prefix test).
    virtual bool IsOnPage(const EventUrl& url) const = 0;
    // For every option in name order: load it from the registry through one key opened for
    // the whole render (a value that cannot be read keeps the current one), then write it
    // into the page.
    virtual void RenderPage(IWebBrowser2* browser) = 0;
    // The options file: read into the options (true when it is an options file), write the
    // options marked for the file (true on success).
    [[nodiscard]] virtual bool LoadFile(std::u16string_view path) = 0;
    [[nodiscard]] virtual bool SaveFile(std::u16string_view path) = 0;
    // The Save Options flow, until the options are saved or the user cancels.
    virtual void SaveFileDialog(IWebBrowser2* browser,
                                HWND ownerWindow,
                                std::optional<std::u16string_view> initialFolder,
                                std::optional<std::u16string_view> defaultFileName) = 0;
};

class OptionsC final : public OptionsI {
  public:
    // `pageBase` is the module's file path (ends in ".dll": the page is a resource of it) or a
    // folder holding the page files; `pageName` the page's file name.
    OptionsC(std::u16string registrySubKey, std::u16string pageBase, std::u16string pageName);
    ~OptionsC() override;
    OptionsC(const OptionsC&) = delete;
    OptionsC& operator=(const OptionsC&) = delete;

    OptionI* AddOption(std::u16string_view name,
                       InFile inFile,
                       OptionType type,
                       const OptionValueC& defaultValue,
                       LoadNow loadNow) override;
    OptionI* AddOptionObject(std::u16string_view name,
                             std::unique_ptr<OptionI> option,
                             LoadNow loadNow) override;
    OptionI* AddOptionWithCallback(std::u16string_view name,
                                   InFile inFile,
                                   OptionType type,
                                   const OptionValueC& defaultValue,
                                   EditCallback callback,
                                   std::uintptr_t userData) override;
    OptionI* FindOption(std::u16string_view name) const override;
    bool GetBool(std::u16string_view name) const override;
    int GetInt(std::u16string_view name) const override;
    double GetDouble(std::u16string_view name) const override;
    std::u16string GetString(std::u16string_view name) const override;
    std::optional<StringList> GetList(std::u16string_view name) const override;
    std::optional<StringList> GetOffList(std::u16string_view name) const override;
    [[nodiscard]] bool ShowPage(IWebBrowser2* browser, RenderNow renderNow) override;
    bool HandleEventUrl(IWebBrowser2* browser,
                        HWND ownerWindow,
                        const EventUrl& url,
                        bool* closed,
                        GoBackOnOk goBack,
                        std::optional<std::u16string_view> initialFolder) override;
    void CommitPage(IWebBrowser2* browser) override;
    bool IsOnPage(const EventUrl& url) const override;
    void RenderPage(IWebBrowser2* browser) override;
    [[nodiscard]] bool LoadFile(std::u16string_view path) override;
    [[nodiscard]] bool SaveFile(std::u16string_view path) override;
    void SaveFileDialog(IWebBrowser2* browser,
                        HWND ownerWindow,
                        std::optional<std::u16string_view> initialFolder,
                        std::optional<std::u16string_view> defaultFileName) override;

    // The Load Options flow, until a file is loaded or the user cancels.
    void LoadFileDialog(IWebBrowser2* browser,
                        HWND ownerWindow,
                        std::optional<std::u16string_view> initialFolder);

    const std::u16string& registrySubKey() const { return m_registrySubKey; }
    const std::u16string& pageBase() const { return m_pageBase; }
    const std::u16string& pageName() const { return m_pageName; }

  private:
    // Keeps replaced options alive while a dispatch or page walk runs.
    class BusyScope {
      public:
        explicit BusyScope(OptionsC& options) : m_options(options) { ++m_options.m_busyDepth; }
        ~BusyScope() {
            if (--m_options.m_busyDepth == 0)
                m_options.m_retired.clear();
        }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

      private:
        OptionsC& m_options;
    };

    std::vector<std::u16string> OptionNames() const;
    // Loads through `key`, the container's sub-key opened for reading (null: nothing stored).
    void LoadFromRegistry(HKEY key, OptionI& option) const;
    void LoadAllFromRegistry();
    std::u16string PageUrl(EventUrl::Kind kind) const;

    const std::u16string m_registrySubKey;
    const std::u16string m_pageBase;
    const std::u16string m_pageName;
    std::map<std::u16string, std::unique_ptr<OptionI>, std::less<>> m_options;
    std::vector<std::unique_ptr<OptionI>> m_retired;
    int m_busyDepth = 0;
};

}  // namespace lumexo
