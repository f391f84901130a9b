#pragma once
// The Page Details combo box behind Lumexo.ComboBrowser and Lumexo.ViewMode: the distinct links
// of the page (ordered by URL, code unit by code unit) or its form fields (in document order),
// as the combo's items; a chosen link is navigated to, a chosen field opens the AutoFill field
// editor, and "AutoFill" fills every field with its stored value. The view survives restarts as
// the REG_DWORD "Detail" under the product key.
//
// The page's elements are held from one refresh to the next. User-interface thread only.

#include <QPointer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pagetools/page_details.h"
#include "pagetools/page_details/page_info_collector.h"
#include "platform/registry/registry.h"

class QWidget;

namespace lumexo {

class AutoFillFieldEditorC;
struct ColumnFont;

inline constexpr std::u16string_view kDetailValue = u"Detail";

class PageDetailsC final : public PageDetailsI, public PageInfoCollectorI {
  public:
    static constexpr std::int32_t kFormsView = 1;

    PageDetailsC();
    ~PageDetailsC() override;

    // PageDetailsI.
    void SetUp(HKEY productRoot, std::u16string_view productKey) override;
    void Refresh(CommandC& combo, IWebBrowser2* browser) override;
    void DropDown(CommandC& combo, IWebBrowser2* browser) override;
    void OnChosen(CommandC& combo, IWebBrowser2* browser, std::u16string_view text) override;
    void SwitchViewMode(CommandC& combo, IWebBrowser2* browser) override;

    // PageInfoCollectorI: a URL met again keeps the later text; a null text reads "...".
    bool OnLink(std::u16string_view url, const std::u16string* text) override;
    bool OnFormField(std::u16string_view name,
                     const std::u16string* value,
                     std::shared_ptr<HtmlElement> element) override;

    std::int32_t viewMode() const { return m_viewMode; }
    bool isFormsView() const { return m_viewMode == kFormsView; }
    // The editor made for the first field chosen, or null.
    AutoFillFieldEditorC* fieldEditor() const { return m_fieldEditor.get(); }

    // The lines below the summary for the view shown, measured in `font`.
    std::vector<std::u16string> DetailLines(const ColumnFont& font) const;
    // Puts every field's stored AutoFill value into the page.
    void FillAllFields();

  private:
    struct FormField {
        std::u16string name;
        std::u16string value;
        std::shared_ptr<HtmlElement> element;
    };

    void Clear(CommandC& combo);
    void OpenFieldEditor(CommandC& combo, const FormField& field);

    HKEY m_productRoot = kNullHKey;
    std::u16string m_productKey;
    std::map<std::u16string, std::u16string> m_links;  // URL to text
    std::vector<FormField> m_fields;
    std::int32_t m_viewMode = 0;
    QPointer<QWidget> m_comboWindow;  // set when the list first drops down
    std::unique_ptr<AutoFillFieldEditorC> m_fieldEditor;
};

}  // namespace lumexo
