/*
 * Carries option values between memory and the form elements of a browser page, and handles the
 * page's edit and browse events. ReadFromPage copies an element's state into value() and
 * WriteToPage copies it back; an element that is not found is passed over. The constructors send
 * the default through OfKind, so that the typed getters and setters used here meet a value of the
 * kind they expect. The event handlers change the stored value first and then call WriteToPage, so
 * the page shows what is stored. CreateOption picks the class for a type id.
 */
#include "options/option_types.h"

#include "options/folder_dialog.h"
#include "options/option_registry.h"
#include "options/page_helpers.h"
#include "platform/base/format.h"
#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/html/html_element.h"

namespace lumexo {
namespace {

// Counts a terminator, so a path cut to this size keeps at most 259 characters.
constexpr std::size_t kPathBufferChars = 260;

// Builds the replacement through the getter of the wanted kind, which answers a neutral value when
// the given one holds something else: a string default "5" for an integer option becomes 0, not 5.
// Lists carry more over: a single list given to a string option becomes its items joined with
// commas.
OptionValueC OfKind(ValueKind kind, const OptionValueC& value) {
    if (value.Kind() == kind)
        return value;
    switch (kind) {
        case ValueKind::kBool:
            return OptionValueC(value.AsBool());
        case ValueKind::kInt:
            return OptionValueC(value.AsInt());
        case ValueKind::kDouble:
            return OptionValueC(value.AsDouble());
        case ValueKind::kString:
            return OptionValueC(value.AsString());
        case ValueKind::kList:
            // For a pair, AsList answers the first list, so the second is dropped here. For a kind
            // without lists it answers null, hence the empty list in its place.
            return OptionValueC(value.AsList() ? *value.AsList() : StringList());
        case ValueKind::kListPair:
            // A single list becomes the first of the pair and the second starts empty, because
            // AsSecondList is null for a value that is not a pair.
            return OptionValueC(value.AsList() ? *value.AsList() : StringList(),
                                value.AsSecondList() ? *value.AsSecondList() : StringList());
        default:
            return value;
    }
}

// Turns a missing value into empty text, so the callers have one empty case to handle: a string
// option then stores an empty string and a double option 0.0.
std::u16string ValueOrEmpty(const HtmlElement& element) {
    return element.Value().value_or(std::u16string());
}

}  // namespace

BoolOptionC::BoolOptionC(std::u16string name, InFile inFile, const OptionValueC& value)
    : OptionC(OptionType::kBool, std::move(name), inFile, OfKind(ValueKind::kBool, value)) {}

void BoolOptionC::ReadFromPage(IWebBrowser2* browser) {
    if (HtmlElement* box = FindInput(browser, name(), 0))
        value().SetBool(box->Checked());
}

void BoolOptionC::WriteToPage(IWebBrowser2* browser) {
    HtmlElement* box = FindInput(browser, name(), 0);
    if (box && !box->SetChecked(value().AsBool()))
        Trace(u"options: the page does not take the value of %s", name());
}

RadioOptionC::RadioOptionC(std::u16string name, InFile inFile, const OptionValueC& value)
    : OptionC(OptionType::kRadio, std::move(name), inFile, OfKind(ValueKind::kInt, value)) {}

void RadioOptionC::ReadFromPage(IWebBrowser2* browser) {
    // Asks for the buttons by position until none is found, which is what ends the loop. With
    // three buttons and the last one checked, indexes 0 and 1 are passed over and 2 is stored.
    for (int index = 0;; ++index) {
        HtmlElement* button = FindInput(browser, name(), static_cast<std::size_t>(index));
        if (!button)
            return;
        if (button->Checked()) {
            value().SetInt(index);
            return;
        }
    }
}

// The button's "onclick" is raised as well, so that page scripts react to the choice.
void RadioOptionC::WriteToPage(IWebBrowser2* browser) {
    const int index = value().AsInt();
    // A negative value selects no button. It has to be caught before the cast below, which would
    // turn -1 into the largest std::size_t.
    if (index < 0)
        return;
    if (HtmlElement* button = FindInput(browser, name(), static_cast<std::size_t>(index))) {
        if (!button->SetChecked(true)) {
            Trace(u"options: the page does not take the value of %s", name());
            return;
        }
        // Raised only after the button has taken the check, so a page script that runs now finds
        // the new state.
        button->FireEvent(u"onclick");
    }
}

IntOptionC::IntOptionC(std::u16string name, InFile inFile, const OptionValueC& value)
    : OptionC(OptionType::kInt, std::move(name), inFile, OfKind(ValueKind::kInt, value)) {}

void IntOptionC::ReadFromPage(IWebBrowser2* browser) {
    if (HtmlElement* field = FindTextInput(browser, name()))
        value().SetInt(IntegerOfText(ValueOrEmpty(*field)));
}

void IntOptionC::WriteToPage(IWebBrowser2* browser) {
    if (HtmlElement* field = FindTextInput(browser, name())) {
        const int number = value().AsInt();
        // Zero is written as an empty field, which ReadFromPage turns back into 0, so the round
        // trip keeps the number.
        if (!field->SetValue(number == 0 ? std::u16string() : Format(u"%d", number)))
            Trace(u"options: the page does not take the value of %s", name());
    }
}

DoubleOptionC::DoubleOptionC(std::u16string name, InFile inFile, const OptionValueC& value)
    : OptionC(OptionType::kDouble, std::move(name), inFile, OfKind(ValueKind::kDouble, value)) {}

void DoubleOptionC::ReadFromPage(IWebBrowser2* browser) {
    // Text without a leading number is stored as 0.0; this differs from loading a stored option,
    // where such text leaves the old number.
    if (HtmlElement* field = FindTextInput(browser, name()))
        value().SetDouble(ScanDouble(ValueOrEmpty(*field)).value_or(0.0));
}

void DoubleOptionC::WriteToPage(IWebBrowser2* browser) {
    HtmlElement* field = FindTextInput(browser, name());
    // The field holds the rounded number, so reading the page back stores the rounded one: 12.34
    // is shown as 12.3 and then read as 12.3.
    if (field && !field->SetValue(Format(u"%.01lf", value().AsDouble())))
        Trace(u"options: the page does not take the value of %s", name());
}

StringOptionC::StringOptionC(std::u16string name, InFile inFile, const OptionValueC& value)
    : StringOptionC(OptionType::kString, std::move(name), inFile, value) {}

// Takes the type id separately so that a derived class can report its own id while sharing the
// string value and the text input handling.
StringOptionC::StringOptionC(OptionType type,
                             std::u16string name,
                             InFile inFile,
                             const OptionValueC& value)
    : OptionC(type, std::move(name), inFile, OfKind(ValueKind::kString, value)) {}

void StringOptionC::ReadFromPage(IWebBrowser2* browser) {
    if (HtmlElement* field = FindTextInput(browser, name()))
        value().SetString(ValueOrEmpty(*field));
}

void StringOptionC::WriteToPage(IWebBrowser2* browser) {
    HtmlElement* field = FindTextInput(browser, name());
    if (field && !field->SetValue(value().AsString()))
        Trace(u"options: the page does not take the value of %s", name());
}

StringListSingleOptionC::StringListSingleOptionC(std::u16string name,
                                                 InFile inFile,
                                                 const OptionValueC& value)
    : OptionC(OptionType::kStringListSingle,
              std::move(name),
              inFile,
              OfKind(ValueKind::kList, value)) {}

void StringListSingleOptionC::ReadFromPage(IWebBrowser2* browser) {
    // The text input wins when the page has both elements; WriteToPage looks in the same order, so
    // both directions use the same element.
    if (HtmlElement* field = FindTextInput(browser, name())) {
        value().SetList(SplitCommaList(ValueOrEmpty(*field)));
        return;
    }
    if (HtmlElement* select = FindSelect(browser, name()))
        value().SetList(ReadSelect(*select));
}

void StringListSingleOptionC::WriteToPage(IWebBrowser2* browser) {
    const StringList* items = value().AsList();
    const StringList none;
    if (HtmlElement* field = FindTextInput(browser, name())) {
        if (!field->SetValue(JoinCommaList(items ? *items : none)))
            Trace(u"options: the page does not take the value of %s", name());
        return;
    }
    HtmlDocument* document = PageDocument(browser);
    HtmlElement* select = FindSelect(browser, name());
    if (document && select)
        FillSelect(*document, *select, items ? *items : none, nullptr);
}

bool StringListSingleOptionC::HandleEvent(IWebBrowser2* browser,
                                          HWND,
                                          std::u16string_view eventName) {
    if (!IsEvent(eventName, u"OnEdit", name()) || !editCallback())
        return false;
    // Fetches the page's state first, so the callback works on what the user sees and not on an
    // older stored value. The callback's answer is not consulted: the value is written back either
    // way.
    ReadFromPage(browser);
    editCallback()(value(), userData());
    WriteToPage(browser);
    return true;
}

StringListDoubleOptionC::StringListDoubleOptionC(std::u16string name,
                                                 InFile inFile,
                                                 const OptionValueC& value)
    : OptionC(OptionType::kStringListDouble,
              std::move(name),
              inFile,
              OfKind(ValueKind::kListPair, value)) {}

void StringListDoubleOptionC::ReadFromPage(IWebBrowser2* browser) {
    HtmlElement* on = FindSelect(browser, name() + u"On");
    HtmlElement* off = FindSelect(browser, name() + u"Off");
    // Both selects must be present, otherwise neither list changes; storing just one side could
    // lose or double an item that was moved between them.
    if (on && off)
        value().SetLists(ReadSelect(*on), ReadSelect(*off));
}

void StringListDoubleOptionC::WriteToPage(IWebBrowser2* browser) {
    HtmlDocument* document = PageDocument(browser);
    if (!document)
        return;
    const StringList none;
    const StringList* first = value().AsList();
    const StringList* second = value().AsSecondList();
    if (HtmlElement* on = FindSelect(browser, name() + u"On"))
        FillSelect(*document, *on, first ? *first : none, nullptr);
    if (HtmlElement* off = FindSelect(browser, name() + u"Off"))
        FillSelect(*document, *off, second ? *second : none, nullptr);
}

// Offers the callback one combined list and then splits its result again. With On = a, b and Off =
// c, the callback gets a, b, c; if it accepts and leaves a, c, d, the first list becomes a and the
// second c, d.
bool StringListDoubleOptionC::HandleEvent(IWebBrowser2* browser,
                                          HWND,
                                          std::u16string_view eventName) {
    if (!IsEvent(eventName, u"OnEdit", name()) || !editCallback())
        return false;
    ReadFromPage(browser);
    const StringList current = value().AsList() ? *value().AsList() : StringList();
    StringList combined = current;
    if (const StringList* second = value().AsSecondList())
        combined.insert(combined.end(), second->begin(), second->end());
    OptionValueC edited{StringList(combined)};
    // A declined edit skips the split and the page update, but the lists read from the page above
    // stay stored and the event still counts as handled.
    if (editCallback()(edited, userData())) {
        const StringList editedItems = edited.AsList() ? *edited.AsList() : StringList();
        StringList first;
        // Walking the old first list, not the edited one, keeps its order; items the callback
        // removed fall out here.
        for (const auto& item : current) {
            if (ListContains(editedItems, item))
                first.push_back(item);
        }
        StringList second;
        // New items land in the second list, in the edited order. A repeat of an item already in
        // the first list is skipped, so no item ends up in both.
        for (const auto& item : editedItems) {
            if (!ListContains(first, item))
                second.push_back(item);
        }
        value().SetLists(std::move(first), std::move(second));
        WriteToPage(browser);
    }
    return true;
}

DirOptionC::DirOptionC(std::u16string name, InFile inFile, const OptionValueC& value)
    : StringOptionC(OptionType::kDir, std::move(name), inFile, value) {}

std::u16string DirOptionC::InitialFolderOf(std::u16string_view current) {
    std::u16string_view path = current.substr(0, kPathBufferChars - 1);
    // The backslash is looked for first and wins even when a slash comes later: "C:\Data\Logs"
    // gives "C:\Data", and "C:\a/b" gives "C:".
    size_t cut = path.rfind(u'\\');
    if (cut == std::u16string_view::npos)
        cut = path.rfind(u'/');
    // Text with neither separator is returned whole, and an empty value gives an empty folder.
    if (cut == std::u16string_view::npos)
        return std::u16string(path);
    return std::u16string(path.substr(0, cut));
}

bool DirOptionC::HandleEvent(IWebBrowser2* browser,
                             HWND ownerWindow,
                             std::u16string_view eventName) {
    if (!IsEvent(eventName, u"OnBrowse", name()))
        return false;
    // The start folder comes from the stored value; text typed into the field since the last
    // ReadFromPage is not seen here.
    const std::u16string chosen = ChooseFolder(ownerWindow, InitialFolderOf(value().AsString()));
    // An empty answer means no folder was chosen, so the value and the page stay as they are.
    if (!chosen.empty()) {
        value() = OptionValueC(chosen);
        WriteToPage(browser);
    }
    return true;
}

std::unique_ptr<OptionC> CreateOption(OptionType type,
                                      std::u16string name,
                                      InFile inFile,
                                      const OptionValueC& defaultValue) {
    switch (type) {
        case OptionType::kBool:
            return std::make_unique<BoolOptionC>(std::move(name), inFile, defaultValue);
        case OptionType::kRadio:
            return std::make_unique<RadioOptionC>(std::move(name), inFile, defaultValue);
        case OptionType::kInt:
            return std::make_unique<IntOptionC>(std::move(name), inFile, defaultValue);
        case OptionType::kDouble:
            return std::make_unique<DoubleOptionC>(std::move(name), inFile, defaultValue);
        case OptionType::kString:
            return std::make_unique<StringOptionC>(std::move(name), inFile, defaultValue);
        case OptionType::kStringListSingle:
            return std::make_unique<StringListSingleOptionC>(std::move(name), inFile, defaultValue);
        case OptionType::kStringListDouble:
            return std::make_unique<StringListDoubleOptionC>(std::move(name), inFile, defaultValue);
        case OptionType::kDir:
            return std::make_unique<DirOptionC>(std::move(name), inFile, defaultValue);
        // Callers have to check for null before using the result, as an id outside the list gives
        // no option.
        default:
            return nullptr;
    }
}

}  // namespace lumexo
