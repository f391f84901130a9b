#include "pagetools/page_details/page_details.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QWidget>

#include "pagetools/autofill/auto_fill_field_editor.h"
#include "pagetools/autofill/auto_fill_store.h"
#include "pagetools/page_details/detail_lines.h"
#include "platform/browser/web_browser.h"
#include "platform/html/html_element.h"
#include "platform/registry/registry_read.h"
#include "platform/ui/window.h"
#include "toolband/engine/command.h"
#include "toolband/engine/control.h"
#include "toolband/engine/control_collection.h"
#include "toolband/engine/tool_band.h"
#include "toolband/layout/tool_band_context.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kNoLinkText = u"...";
// What every link line holds and the summary and separator lines do not.
constexpr std::u16string_view kLinkLineMark = u"  [";
constexpr int kFirstDetailItem = 2;  // after the summary and "- - -"

ToolBandI* ToolBandOf(const CommandC& combo) {
    auto* context = dynamic_cast<ToolBandContextC*>(combo.context());
    return context ? context->toolBand() : nullptr;
}

}  // namespace

PageDetailsC::PageDetailsC() = default;
PageDetailsC::~PageDetailsC() = default;

void PageDetailsC::SetUp(HKEY productRoot, std::u16string_view productKey) {
    m_productRoot = productRoot;
    m_productKey = std::u16string(productKey);
    m_fieldEditor.reset();
    // A missing value, another type or a failing read is the links view.
    m_viewMode =
        static_cast<std::int32_t>(ReadDword(productRoot, productKey, kDetailValue).ValueOr(0));
}

bool PageDetailsC::OnLink(std::u16string_view url, const std::u16string* text) {
    m_links[std::u16string(url)] = text ? *text : std::u16string(kNoLinkText);
    return true;
}

bool PageDetailsC::OnFormField(std::u16string_view name,
                               const std::u16string* value,
                               std::shared_ptr<HtmlElement> element) {
    m_fields.push_back(
        {std::u16string(name), value ? *value : std::u16string(), std::move(element)});
    return true;
}

void PageDetailsC::Clear(CommandC& combo) {
    m_links.clear();
    m_fields.clear();
    combo.ClearItems();
}

void PageDetailsC::Refresh(CommandC& combo, IWebBrowser2* browser) {
    Clear(combo);
    const PageInfoMode mode = isFormsView() ? PageInfoMode::kFormFields : PageInfoMode::kLinks;
    // A browser without an HTML page collects nothing; the summary then counts 0.
    if (browser)
        (void)CollectPageInfo(*browser, mode, *this);
    combo.InsertItem(isFormsView() ? FieldSummary(m_fields.size()) : LinkSummary(m_links.size()));
    combo.SetSelection(0);
}

std::vector<std::u16string> PageDetailsC::DetailLines(const ColumnFont& font) const {
    std::vector<std::u16string> lines{std::u16string(kDetailSeparatorLine)};
    if (!isFormsView()) {
        for (const auto& [url, text] : m_links)
            lines.push_back(LinkLine(url, text, font));
        return lines;
    }
    for (const FormField& field : m_fields) {
        lines.push_back(FieldLine(field.name, field.value,
                                  ReadAutoFill(m_productRoot, m_productKey, field.name), font));
    }
    lines.emplace_back(kDetailSeparatorLine);
    lines.emplace_back(kAutoFillLine);
    return lines;
}

void PageDetailsC::DropDown(CommandC& combo, IWebBrowser2* browser) {
    // The fields' values change as the user types; links stay until the next page.
    if (isFormsView())
        Refresh(combo, browser);
    if (combo.GetItems().strings.size() >= 2)
        return;
    ToolBandI* toolBand = ToolBandOf(combo);
    if (!toolBand || !toolBand->GetControls())
        return;
    std::vector<ControlC*> bound;
    toolBand->GetControls()->FindByCommandName(combo.GetName(), bound);
    if (bound.size() != 1 || !bound.front()->GetWindow())
        return;
    m_comboWindow = bound.front()->GetWindow();
    const QFontMetrics metrics(m_comboWindow->font());
    ColumnFont font;
    font.width = [&metrics](std::u16string_view text) {
        return metrics.horizontalAdvance(ToQString(text));
    };
    font.space = metrics.horizontalAdvance(QLatin1Char(' '));
    font.hairSpace = metrics.horizontalAdvance(QChar(kHairSpace));
    for (const std::u16string& line : DetailLines(font))
        combo.InsertItem(line);
}

void PageDetailsC::OnChosen(CommandC& combo, IWebBrowser2* browser, std::u16string_view text) {
    if (!m_comboWindow)
        return;
    const auto* box = qobject_cast<const QComboBox*>(m_comboWindow.data());
    const int position = box ? box->currentIndex() : -1;
    if (!isFormsView()) {
        const int index = position - kFirstDetailItem;
        if (text.find(kLinkLineMark) == std::u16string_view::npos || index < 0 ||
            index >= static_cast<int>(m_links.size())) {
            combo.SetSelection(0);
            return;
        }
        // The URL as collected, not the shortened and "&"-doubled one of the line.
        const std::u16string url = std::next(m_links.begin(), index)->first;
        Clear(combo);
        if (browser) {
            const VARIANT target = VARIANT::String(url);
            // A refused navigation leaves the page as it is; the list fills again with the next
            // page shown.
            (void)browser->Navigate2(&target, nullptr, nullptr, nullptr, nullptr);
        }
        return;
    }
    const int fields = static_cast<int>(m_fields.size());
    if (position == fields + 3) {
        FillAllFields();
    } else if (position >= kFirstDetailItem && position <= fields + 1) {
        OpenFieldEditor(combo, m_fields[static_cast<std::size_t>(position - kFirstDetailItem)]);
    }
    combo.SetSelection(0);
}

void PageDetailsC::OpenFieldEditor(CommandC& combo, const FormField& field) {
    if (!field.element)
        return;
    ToolBandI* toolBand = ToolBandOf(combo);
    if (!m_fieldEditor)
        m_fieldEditor = std::make_unique<AutoFillFieldEditorC>(m_productRoot, m_productKey);
    m_fieldEditor->OpenFieldEditor(toolBand ? toolBand->GetWindow() : nullptr, field.name,
                                   field.value, *field.element);
}

void PageDetailsC::FillAllFields() {
    for (const FormField& field : m_fields) {
        const std::u16string stored = ReadAutoFill(m_productRoot, m_productKey, field.name);
        if (stored.empty() || !field.element)
            continue;
        HtmlElement& element = *field.element;
        if (element.Kind() == ElementKind::kTextArea || element.Kind() == ElementKind::kInput) {
            (void)element.SetValue(stored);
        } else if (element.Kind() == ElementKind::kSelect) {
            // Exact, case-sensitive: the last matching option stays selected.
            const std::vector<HtmlElement*> options = element.Options();
            for (std::size_t i = 0; i < options.size(); ++i) {
                if (options[i]->Text() == stored)
                    (void)element.SetSelectedIndex(static_cast<int>(i));
            }
        }
    }
}

void PageDetailsC::SwitchViewMode(CommandC& combo, IWebBrowser2* browser) {
    // Unsigned, so that any stored value becomes 0 or 1.
    const std::uint32_t next = (static_cast<std::uint32_t>(m_viewMode) + 1) % 2;
    m_viewMode = static_cast<std::int32_t>(next);
    // Written directly: the product root is one this process may always write. A failing write
    // still changes the view until the toolbar is loaded again.
    ScopedHKey key;
    if (RegCreateKeyEx(m_productRoot, m_productKey, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                       key.Receive()) == ERROR_SUCCESS) {
        const std::vector<std::uint8_t> data = RegDwordBytes(next);
        (void)RegSetValueEx(key.Get(), kDetailValue, REG_DWORD, data.data(),
                            static_cast<DWORD>(data.size()));
    }
    Refresh(combo, browser);
}

}  // namespace lumexo
