#pragma once
// The eight option classes (type ids 0 to 7) with their page bindings and events. The element
// of an option has the option's name as its id (a radio group: as its name; a list pair: two
// selects, name + "On" and name + "Off").
//
// A default value of another kind than the class's is replaced by a fresh value of the class's
// kind with that value's neutral conversion (as boolean, integer, ...).

#include <memory>
#include <string>
#include <string_view>

#include "options/option.h"

namespace lumexo {

// Type 0: a check box; checked = value.
class BoolOptionC final : public OptionC {
  public:
    BoolOptionC(std::u16string name, InFile inFile, const OptionValueC& value);
    void ReadFromPage(IWebBrowser2* browser) override;
    void WriteToPage(IWebBrowser2* browser) override;
};

// Type 1: a radio group; the value is the index of the checked button.
class RadioOptionC final : public OptionC {
  public:
    RadioOptionC(std::u16string name, InFile inFile, const OptionValueC& value);
    // Keeps the value when no button is checked.
    void ReadFromPage(IWebBrowser2* browser) override;
    void WriteToPage(IWebBrowser2* browser) override;
};

// Type 2: a text input; 0 shows as an empty field and an empty field reads as 0.
class IntOptionC final : public OptionC {
  public:
    IntOptionC(std::u16string name, InFile inFile, const OptionValueC& value);
    void ReadFromPage(IWebBrowser2* browser) override;
    void WriteToPage(IWebBrowser2* browser) override;
};

// Type 3: a text input showing one decimal; text that is not a number reads as 0.0.
class DoubleOptionC final : public OptionC {
  public:
    DoubleOptionC(std::u16string name, InFile inFile, const OptionValueC& value);
    void ReadFromPage(IWebBrowser2* browser) override;
    void WriteToPage(IWebBrowser2* browser) override;
};

// Type 4: a text input.
class StringOptionC : public OptionC {
  public:
    StringOptionC(std::u16string name, InFile inFile, const OptionValueC& value);
    void ReadFromPage(IWebBrowser2* browser) override;
    void WriteToPage(IWebBrowser2* browser) override;

  protected:
    StringOptionC(OptionType type, std::u16string name, InFile inFile, const OptionValueC& value);
};

// Type 5: a text input holding the items joined with ",", or, without one, a select.
// "OnEdit" + name runs the edit callback on the value and shows the result.
class StringListSingleOptionC final : public OptionC {
  public:
    StringListSingleOptionC(std::u16string name, InFile inFile, const OptionValueC& value);
    void ReadFromPage(IWebBrowser2* browser) override;
    void WriteToPage(IWebBrowser2* browser) override;
    bool HandleEvent(IWebBrowser2* browser,
                     HWND ownerWindow,
                     std::u16string_view eventName) override;
};

// Type 6: two selects, name + "On" (first list) and name + "Off" (second list). "OnEdit" +
// name runs the edit callback on both lists joined; an accepted edit keeps in the first list
// only the items still present, and the second list gets every other edited item.
class StringListDoubleOptionC final : public OptionC {
  public:
    StringListDoubleOptionC(std::u16string name, InFile inFile, const OptionValueC& value);
    void ReadFromPage(IWebBrowser2* browser) override;
    void WriteToPage(IWebBrowser2* browser) override;
    bool HandleEvent(IWebBrowser2* browser,
                     HWND ownerWindow,
                     std::u16string_view eventName) override;
};

// Type 7: a folder in a text input; "OnBrowse" + name lets the user choose it in the folder
// chooser, starting in the folder that holds the current value.
class DirOptionC final : public StringOptionC {
  public:
    DirOptionC(std::u16string name, InFile inFile, const OptionValueC& value);
    bool HandleEvent(IWebBrowser2* browser,
                     HWND ownerWindow,
                     std::u16string_view eventName) override;
    // The chooser's starting folder for a current value: the value (at most 259 characters)
    // cut at its last "\", or else at its last "/"; empty when it has neither.
    static std::u16string InitialFolderOf(std::u16string_view current);
};

// A new option of type ids 0 to 7; null for any other id.
std::unique_ptr<OptionC> CreateOption(OptionType type,
                                      std::u16string name,
                                      InFile inFile,
                                      const OptionValueC& defaultValue);

}  // namespace lumexo
