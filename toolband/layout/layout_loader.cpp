#include "toolband/layout/layout_loader.h"

#include <memory>
#include <vector>

#include "platform/base/format.h"
#include "platform/base/text.h"
#include "platform/xml/xml_utilities.h"
#include "toolband/engine/button_control.h"
#include "toolband/engine/combo_box_control.h"
#include "toolband/engine/command_container.h"
#include "toolband/engine/edit_control.h"
#include "toolband/engine/label_control.h"
#include "toolband/engine/menu_control.h"
#include "toolband/engine/nop_cmd.h"
#include "toolband/engine/read_only_control.h"
#include "toolband/engine/separator_control.h"
#include "toolband/engine/tool_band.h"
#include "toolband/layout/layout_document.h"
#include "toolband/layout/layout_storage.h"

namespace lumexo {
namespace {

std::unique_ptr<ControlC> CreateControl(int kind, CommandI* command, std::u16string_view caption) {
    switch (static_cast<ControlKind>(kind)) {
        case ControlKind::kLabel:
            return std::make_unique<LabelControlC>(command, caption);
        case ControlKind::kButton:
            return std::make_unique<ButtonControlC>(command, caption);
        case ControlKind::kEdit:
            return std::make_unique<EditControlC>(command);
        case ControlKind::kReadOnly:
            return std::make_unique<ReadOnlyControlC>(command);
        case ControlKind::kComboBox:
            return std::make_unique<ComboBoxControlC>(command);
        case ControlKind::kMenu:
            return std::make_unique<MenuControlC>(command, caption);
        case ControlKind::kSeparator:
            break;  // made without a command by the caller
    }
    return nullptr;
}

bool Append(ToolBandC& toolBand,
            ControlCollectionI* parentMenu,
            std::unique_ptr<ControlC> control) {
    if (parentMenu)
        return parentMenu->AddControl(std::move(control));
    return toolBand.AddControl(std::move(control));
}

// The error display: the message as the toolbar's only control.
bool ShowLayoutError(ToolBandC& toolBand,
                     const CommandContainerI& context,
                     std::u16string_view message,
                     std::u16string_view url) {
    std::u16string text = Format(message, url);
    if (text.size() > kMaxLayoutMessageLength)
        text.resize(kMaxLayoutMessageLength);
    // A label that cannot get its window is deleted by the toolbar; nothing else to show then.
    (void)toolBand.AddControl(
        std::make_unique<LabelControlC>(context.FindCommand(kNopCommandName), text));
    return true;
}

}  // namespace

bool LoadLayout(ToolBandC& toolBand, const CommandContainerI& context) {
    const std::u16string url = context.GetLayoutUrl();
    if (url.empty())
        return false;
    const AsyncLoad async = url.starts_with(u"res://") ? AsyncLoad::kYes : AsyncLoad::kNo;
    std::unique_ptr<XmlDocument> document = CreateXmlDocument(async, kToolbandNamespaces);
    if (!document)
        return ShowLayoutError(toolBand, context, kCantFindLayoutMessage, url);
    if (!LoadXmlDocument(*document, url))
        return ShowLayoutError(toolBand, context, kCantParseLayoutMessage, url);

    // The stored copy carries the user's hidden controls; it wins while it describes the same
    // controls. A changed layout (a new version of the program) replaces it and so resets the
    // user's choices; a stored copy that does not parse counts as absent.
    const LayoutStorage storage = context.GetLayoutStorage();
    std::unique_ptr<XmlDocument> stored =
        LoadLayoutFromRegistry(storage.root, storage.subKey, storage.valueName);
    if (stored && LayoutsEqual(*document, *stored)) {
        document = std::move(stored);
    } else {
        stored.reset();
        // When the copy cannot be stored the toolbar is still built from the document.
        (void)SaveLayoutToRegistry(*document, storage.root, storage.subKey, storage.valueName);
    }

    XmlNode root = ToolbandRoot(*document);
    if (!root)
        return ShowLayoutError(toolBand, context, kNoToolbandTagMessage, url);
    return BuildControls(toolBand, context, root, nullptr);
}

bool BuildControls(ToolBandC& toolBand,
                   const CommandContainerI& context,
                   const XmlNode& element,
                   ControlCollectionI* parentMenu) {
    const std::vector<XmlNode> children = element.ChildElements();
    for (size_t i = 0; i < children.size(); ++i) {
        const XmlNode& child = children[i];
        const std::u16string name = ReadNodeName(child);
        const int kind = ElementKindIndex(name);

        if (kind == static_cast<int>(ControlKind::kSeparator)) {
            auto separator = std::make_unique<SeparatorControlC>();
            separator->AddFlags(ControlFlagsOf(child, LayoutPosition::kOther));
            (void)Append(toolBand, parentMenu, std::move(separator));
            continue;
        }

        const std::u16string commandName = ReadAttribute(child, u"command");
        CommandI* command = context.FindCommand(commandName.empty() ? std::string(kNopCommandName)
                                                                    : U8(commandName));
        if (!command)
            continue;  // not registered: the control and everything inside it are dropped

        std::unique_ptr<ControlC> control =
            kind >= 0 ? CreateControl(kind, command, ReadAttribute(child, u"caption")) : nullptr;
        if (!control)
            continue;
        const LayoutPosition position =
            (!parentMenu && i == 0) ? LayoutPosition::kFirstTopLevel : LayoutPosition::kOther;
        control->SetDisplayStyle(DisplayStyleOf(child));
        control->AddFlags(ControlFlagsOf(child, position));
        control->SetWidth(IntegerOfText(ReadAttribute(child, u"width")));
        control->SetImageId(IntegerOfText(ReadAttribute(child, u"image")));
        control->SetToolTip(ReadAttribute(child, u"tooltip"));

        ControlCollectionI* items = control->GetCollection();
        // A refused control has been deleted, and a menu that was refused has no items to add.
        if (!Append(toolBand, parentMenu, std::move(control)))
            continue;
        if (items && !BuildControls(toolBand, context, child, items))
            return false;
    }
    return true;
}

bool ApplyDisabledFlags(ToolBandC& toolBand, const CommandContainerI& context) {
    const LayoutStorage storage = context.GetLayoutStorage();
    std::unique_ptr<XmlDocument> stored =
        LoadLayoutFromRegistry(storage.root, storage.subKey, storage.valueName);
    if (!stored)
        return false;
    XmlNode root = ToolbandRoot(*stored);
    if (!root)
        return false;
    const std::vector<XmlNode> children = root.ChildElements();
    // The leading control (the logo menu) is never hidden.
    for (size_t i = 1; i < children.size(); ++i) {
        const bool show = IntegerOfText(ReadAttribute(children[i], u"disabled")) == 0;
        toolBand.ShowControl(static_cast<int>(i), show);
    }
    return true;
}

}  // namespace lumexo
