#include "toolband/product/toolbar_driver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <vector>

#include "platform/base/text.h"
#include "platform/ui/window.h"
#include "toolband/engine/combo_box_base.h"
#include "toolband/engine/command.h"
#include "toolband/engine/control.h"
#include "toolband/engine/control_collection.h"
#include "toolband/engine/tool_band.h"

namespace lumexo {
namespace {

const char16_t* KindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::kSeparator:
            return u"separator";
        case ControlKind::kLabel:
            return u"label";
        case ControlKind::kButton:
            return u"button";
        case ControlKind::kEdit:
            return u"edit";
        case ControlKind::kReadOnly:
            return u"read-only";
        case ControlKind::kComboBox:
            return u"combo-box";
        case ControlKind::kMenu:
            return u"menu";
    }
    return u"?";
}

std::vector<ControlC*> Children(ControlCollectionI& collection) {
    std::vector<ControlC*> found;
    collection.GetAll(found);
    return found;
}

void DumpControl(ControlC& control, int depth, std::u16string& text) {
    CommandI* command = control.GetCommand();
    std::u16string selected;
    std::u16string shownText;
    if (command) {
        const CommandItems& items = command->GetItems();
        if (items.selection >= 0 && items.selection < static_cast<int>(items.strings.size()))
            selected = items.strings[items.selection];
        shownText = command->GetText();
    }
    if (QWidget* window = control.GetWindow()) {
        if (auto* edit = qobject_cast<QLineEdit*>(window))
            shownText = FromQString(edit->text());
    }
    text += std::u16string(2 * depth, u' ');
    text += KindName(control.GetKind());
    text += u" | " + (command ? U16(command->GetName()) : std::u16string());
    // A menu item shows its layout caption first; a toolbar control its command's text.
    const std::u16string caption =
        depth > 0 && !control.ownCaption().empty() ? control.ownCaption() : control.GetCaption();
    text += u" | " + caption;
    text += (control.GetFlags() & kHidden) ? u" | hidden" : u" | shown";
    text += (command && !command->IsEnabled()) ? u" | disabled" : u" | enabled";
    text += (command && command->IsChecked()) ? u" | checked" : u" | unchecked";
    text += u" | " + shownText + u" | " + selected;
    if (command && command->GetImageId() != 0)
        text += u" | image " + U16(std::to_string(command->GetImageId()));
    text += u"\n";
    if (ControlCollectionI* items = control.GetCollection()) {
        for (ControlC* item : Children(*items))
            DumpControl(*item, depth + 1, text);
    }
}

bool IsBoundTo(ControlC& control, std::string_view command) {
    CommandI* bound = control.GetCommand();
    return bound ? bound->GetName() == command : command.empty();
}

// Whether a search for a bound control looks inside the menus' items too.
enum class Search { kTopLevel, kIntoMenus };

ControlC* FindBound(ControlCollectionI& collection, std::string_view command, Search search) {
    for (ControlC* control : Children(collection)) {
        if (control->GetCommand() && control->GetCommand()->GetName() == command)
            return control;
        if (search == Search::kIntoMenus && control->GetCollection()) {
            if (ControlC* found = FindBound(*control->GetCollection(), command, Search::kIntoMenus))
                return found;
        }
    }
    return nullptr;
}

std::u16string WithoutAmpersands(std::u16string text) {
    std::erase(text, u'&');
    return text;
}

}  // namespace

std::u16string DumpToolBand(ToolBandC& toolBand) {
    std::u16string text;
    for (ControlC* control : Children(*toolBand.GetControls()))
        DumpControl(*control, 0, text);
    return text;
}

bool ClickControl(ToolBandC& toolBand, std::string_view command, std::u16string_view itemPath) {
    ControlCollectionI& top = *toolBand.GetControls();
    ControlC* target = nullptr;
    if (itemPath.empty()) {
        target = FindBound(top, command, Search::kIntoMenus);
    } else {
        for (ControlC* control : Children(top)) {
            if (control->GetCollection() && IsBoundTo(*control, command)) {
                target = control;
                break;
            }
        }
        std::u16string_view rest = itemPath;
        while (target && !rest.empty()) {
            const std::size_t separator = rest.find(u'>');
            const std::u16string_view caption = rest.substr(0, separator);
            rest = separator == std::u16string_view::npos ? std::u16string_view()
                                                          : rest.substr(separator + 1);
            ControlCollectionI* items = target->GetCollection();
            target = nullptr;
            if (!items)
                break;
            for (ControlC* item : Children(*items)) {
                if (WithoutAmpersands(item->GetCaption()) == caption ||
                    WithoutAmpersands(item->ownCaption()) == caption) {
                    target = item;
                    break;
                }
            }
        }
    }
    if (!target || target->GetKind() == ControlKind::kSeparator || target->GetId() == 0)
        return false;
    if (target->GetCommand() && !target->GetCommand()->IsEnabled())
        return false;
    toolBand.OnCommand(target->GetId());
    return true;
}

bool ChooseItem(ToolBandC& toolBand, std::string_view command, std::u16string_view item) {
    ControlC* control = FindBound(*toolBand.GetControls(), command, Search::kTopLevel);
    auto* combo = control ? dynamic_cast<ComboBoxBaseC*>(control->GetWindow()) : nullptr;
    if (!combo || !combo->isEnabled())
        return false;
    combo->showPopup();
    int row = -1;
    if (item.starts_with(u"#")) {
        row = IntegerOfText(item.substr(1));
    } else {
        row = combo->findText(ToQString(item), Qt::MatchExactly);
    }
    QAbstractItemView* list = combo->view();
    if (row < 0 || row >= combo->count() || !list) {
        combo->hidePopup();
        return false;
    }
    list->setCurrentIndex(combo->model()->index(row, combo->modelColumn()));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    return true;
}

bool DropDownList(ToolBandC& toolBand, std::string_view command, std::u16string* lines) {
    ControlC* control = FindBound(*toolBand.GetControls(), command, Search::kTopLevel);
    auto* combo = control ? dynamic_cast<ComboBoxBaseC*>(control->GetWindow()) : nullptr;
    if (!combo || !combo->isEnabled())
        return false;
    combo->showPopup();
    lines->clear();
    for (int i = 0; i < combo->count(); ++i)
        *lines += FromQString(combo->itemText(i)) + u"\n";
    return true;
}

bool TypeText(ToolBandC& toolBand, std::string_view command, std::u16string_view text) {
    ControlC* control = FindBound(*toolBand.GetControls(), command, Search::kTopLevel);
    if (!control || !control->GetWindow())
        return false;
    QWidget* window = control->GetWindow();
    QWidget* target = nullptr;
    if (auto* combo = dynamic_cast<ComboBoxBaseC*>(window)) {
        if (combo->IsFixedList() || !combo->lineEdit())
            return false;
        target = combo->lineEdit();
    } else if (auto* edit = qobject_cast<QLineEdit*>(window)) {
        if (edit->isReadOnly())
            return false;
        target = edit;
    }
    if (!target || !target->isEnabled())
        return false;
    target->setFocus(Qt::OtherFocusReason);
    static_cast<QLineEdit*>(target)->setText(ToQString(text));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    return true;
}

}  // namespace lumexo
