#pragma once
// A menu: on the toolbar, a drop-down button owning a popup menu (a split button when it has a
// command, a whole drop-down button without one); inside another menu, a submenu. Its items
// are separators, buttons and menus, added once the menu itself is attached; their ids come
// from the toolbar's counter like every other control's.

#include <memory>
#include <vector>

#include "toolband/engine/control.h"
#include "toolband/engine/control_collection.h"

namespace lumexo {

class MenuControlC final : public ControlC, public ControlCollectionI {
  public:
    MenuControlC(CommandI* command, std::u16string_view caption);
    // Deletes the items first, then the popup menu.
    ~MenuControlC() override;

    ControlCollectionI* GetCollection() override { return this; }
    [[nodiscard]] bool AttachToMenu(ToolBandC* toolBand,
                                    PopupMenu* menu,
                                    int position,
                                    int id) override;
    [[nodiscard]] bool AttachToToolBar(ToolBandC* toolBand, int id) override;
    ControlC* FindById(int id) override;
    // Shows the popup at the rectangle's bottom-left corner, owned by the toolbar; a chosen
    // item's id is posted to the toolbar as a command message.
    void ShowDropDown(const QRect& screenRect) override;

    // As a button's: rewrites the toolbar button from the control.
    void Update(ButtonUpdate what);

    void OnEnabledChanged() override;
    void OnImageChanged() override;
    void OnTextChanged() override;

    [[nodiscard]] bool AddControl(std::unique_ptr<ControlC> control) override;
    [[nodiscard]] bool InsertBefore(std::unique_ptr<ControlC> control, ControlC* existing) override;
    [[nodiscard]] bool InsertAfter(std::unique_ptr<ControlC> control, ControlC* existing) override;
    void RemoveAll() override;
    [[nodiscard]] bool Remove(ControlC* control) override;
    void FindByCommandName(std::string_view name, std::vector<ControlC*>& found) override;
    void FindByCaption(std::u16string_view caption, std::vector<ControlC*>& found) override;
    void FindByImageId(int id, std::vector<ControlC*>& found) override;
    void GetAll(std::vector<ControlC*>& found) override;

    PopupMenu* popup() const { return m_popup.get(); }

  private:
    [[nodiscard]] bool Insert(std::unique_ptr<ControlC> control, std::size_t position);
    void RemoveEntry(ControlC& item);
    bool IsTopLevel() const { return m_toolBand && m_id != 0 && !m_menu; }

    std::vector<std::unique_ptr<ControlC>> m_items;
    std::unique_ptr<PopupMenu> m_popup;
};

}  // namespace lumexo
