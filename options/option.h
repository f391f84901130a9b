#pragma once
// An option: one named setting of an options page, binding a typed value (OptionValueC) to the
// page element that shows it, the registry value that stores it and the options-file element
// that carries it. OptionC is the base of the eight option classes (option_types.h); the proxy
// list implements OptionI directly.
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "options/option_value.h"
#include "platform/ui/hwnd.h"

namespace lumexo {

struct IWebBrowser2;

// Option type ids.
enum class OptionType : int {
    kBool = 0,
    kRadio = 1,
    kInt = 2,
    kDouble = 3,
    kString = 4,
    kStringListSingle = 5,
    kStringListDouble = 6,
    kDir = 7,
    kProxyList = 8,
};

// Run by the "OnEdit" event of the list options with a handle of the value to edit and the
// user data given with it; changes the value through the handle. Its answer matters only to a
// list pair (true: keep the edit).
using EditCallback = bool (*)(OptionValueC& value, std::uintptr_t userData);

class OptionI {
  public:
    virtual ~OptionI() = default;
    virtual OptionType GetType() const = 0;
    virtual std::u16string GetName() const = 0;
    // A new handle sharing the option's value.
    virtual OptionValueC GetValue() const = 0;
    // Page element -> value. Nothing happens when the element is missing.
    virtual void ReadFromPage(IWebBrowser2* browser) = 0;
    // Value -> page element. Nothing happens when the element is missing.
    virtual void WriteToPage(IWebBrowser2* browser) = 0;
    // True when `eventName` (an event URL on this option's page, cracked: lower-case, see
    // CrackEventUrl) is one of this option's events and was acted on.
    virtual bool HandleEvent(IWebBrowser2* browser,
                             HWND ownerWindow,
                             std::u16string_view eventName) = 0;
    // The option's value handle shares `value` from now on.
    virtual void SetValue(const OptionValueC& value) = 0;
    // Whether the option is written to the options file.
    virtual bool IsInFile() const = 0;
};

enum class InFile { kNo, kYes };

class OptionC : public OptionI {
  public:
    OptionC(OptionType type, std::u16string name, InFile inFile, const OptionValueC& value);

    OptionType GetType() const override { return m_type; }
    std::u16string GetName() const override { return m_name; }
    OptionValueC GetValue() const override { return m_value; }
    void ReadFromPage(IWebBrowser2*) override {}
    void WriteToPage(IWebBrowser2*) override {}
    bool HandleEvent(IWebBrowser2*, HWND, std::u16string_view) override { return false; }
    void SetValue(const OptionValueC& value) override { m_value = value; }
    bool IsInFile() const override { return m_inFile == InFile::kYes; }

    void SetEditCallback(EditCallback callback, std::uintptr_t userData) {
        m_editCallback = callback;
        m_userData = userData;
    }

  protected:
    const std::u16string& name() const { return m_name; }
    OptionValueC& value() { return m_value; }
    EditCallback editCallback() const { return m_editCallback; }
    std::uintptr_t userData() const { return m_userData; }

  private:
    OptionType m_type;
    std::u16string m_name;
    OptionValueC m_value;
    InFile m_inFile;
    EditCallback m_editCallback = nullptr;
    std::uintptr_t m_userData = 0;
};

}  // namespace lumexo
