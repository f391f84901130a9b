#pragma once
// An ordered list of controls that owns them: a menu's items, or the toolbar's top-level
// controls (which plug-ins may also change at run time).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumexo {

class ControlC;

class ControlCollectionI {
  public:
    virtual ~ControlCollectionI() = default;
    // Appends the control. False when the collection refuses it (a menu takes separators,
    // buttons and menus only, and only once it is attached); a refused control is deleted.
    [[nodiscard]] virtual bool AddControl(std::unique_ptr<ControlC> control) = 0;
    // Inserts before / after `existing`; when that is not in the list nothing is inserted and
    // the control is deleted (false).
    [[nodiscard]] virtual bool InsertBefore(std::unique_ptr<ControlC> control,
                                            ControlC* existing) = 0;
    [[nodiscard]] virtual bool InsertAfter(std::unique_ptr<ControlC> control,
                                           ControlC* existing) = 0;
    // Removes and deletes every control.
    virtual void RemoveAll() = 0;
    // Removes the control's entry (menu item or toolbar button) and deletes it; false when it
    // is not in the list.
    [[nodiscard]] virtual bool Remove(ControlC* control) = 0;
    // The finders clear `found` first. Strings match exactly; an empty string matches nothing.
    virtual void FindByCommandName(std::string_view name, std::vector<ControlC*>& found) = 0;
    virtual void FindByCaption(std::u16string_view caption, std::vector<ControlC*>& found) = 0;
    virtual void FindByImageId(int id, std::vector<ControlC*>& found) = 0;
    virtual void GetAll(std::vector<ControlC*>& found) = 0;
};

}  // namespace lumexo
