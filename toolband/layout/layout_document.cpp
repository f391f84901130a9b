#include "toolband/layout/layout_document.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/text.h"
#include "platform/registry/registry_read.h"
#include "platform/xml/xml_utilities.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kElementKinds[] = {
    u"separator", u"label", u"button", u"edit", u"read-only", u"combo-box", u"menu",
};

// The attributes whose difference makes a stored copy out of date, in the order compared.
constexpr std::string_view kComparedAttributes[] = {
    "command", "name",      "caption",       "width",      "image",
    "tooltip", "auto-size", "toggle-button", "fixed-list",
};

// The comparison runs at every start, over every element of two documents: values are
// compared as the documents keep them (UTF-8, equal exactly when their UTF-16 forms are) and
// children are walked directly rather than selected with an expression.
bool ElementsEqual(const XmlNode& x, const XmlNode& y) {
    std::string bufferX;
    std::string bufferY;
    for (std::string_view attribute : kComparedAttributes) {
        // Absent equals empty.
        if (x.GetAttributeUtf8(attribute, bufferX).value_or(std::string_view()) !=
            y.GetAttributeUtf8(attribute, bufferY).value_or(std::string_view()))
            return false;
    }
    XmlNode childX = x.FirstChildElement();
    XmlNode childY = y.FirstChildElement();
    for (; childX && childY;
         childX = childX.NextSiblingElement(), childY = childY.NextSiblingElement()) {
        if (!ElementsEqual(childX, childY))
            return false;
    }
    return !childX && !childY;
}

// Whether the attribute reads exactly `value`, absent reading as empty; asked of every control
// the layout builds, so without converting the value.
bool AttributeIs(const XmlNode& element, std::string_view name, std::string_view value) {
    std::string buffer;
    return element.GetAttributeUtf8(name, buffer).value_or(std::string_view()) == value;
}

}  // namespace

int ElementKindIndex(std::u16string_view name) {
    for (size_t i = 0; i < std::size(kElementKinds); ++i) {
        if (kElementKinds[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

DisplayStyle DisplayStyleOf(const XmlNode& element) {
    DisplayStyle style = 0;
    if (!AttributeIs(element, "caption", "") && AttributeIs(element, "show-caption", "yes"))
        style |= kShowCaption;
    if (!AttributeIs(element, "image", ""))
        style |= kHasImage;
    return style;
}

ControlFlags ControlFlagsOf(const XmlNode& element, LayoutPosition position) {
    ControlFlags flags = 0;
    if (AttributeIs(element, "auto-size", "yes"))
        flags |= kAutoSize;
    if (AttributeIs(element, "fixed-list", "yes"))
        flags |= kFixedList;
    if (AttributeIs(element, "toggle-button", "yes"))
        flags |= kToggleButton;
    if (AttributeIs(element, "command", ""))
        flags |= kNoCommand;
    if (IntegerOfText(ReadAttribute(element, u"disabled")) != 0)
        flags |= kHidden;
    if (position == LayoutPosition::kFirstTopLevel && ReadNodeName(element) == u"menu" &&
        flags == kNoCommand && DisplayStyleOf(element) == kHasImage)
        flags |= kLogoMenu;
    return flags;
}

XmlNode ToolbandRoot(const XmlDocument& document) {
    XmlNode root = document.DocumentElement();
    if (!root || root.LocalName() != u"toolband" || root.NamespaceUri() != kToolbandNamespaceUri)
        return {};
    return root;
}

bool LayoutsEqual(const XmlDocument& a, const XmlDocument& b) {
    XmlNode rootA = ToolbandRoot(a);
    XmlNode rootB = ToolbandRoot(b);
    if (!rootA || !rootB)
        return true;
    return ElementsEqual(rootA, rootB);
}

bool IsFirstRun(HKEY root, std::u16string_view subKey) {
    // Any text marks a run before this one; a missing, empty or unreadable value does not.
    const RegRead<std::u16string> seen =
        ReadString(root, subKey, kFirstRunValueName, RegStringTypes::kSz);
    if (seen && !seen->empty())
        return false;
    ScopedHKey key;
    if (RegCreateKeyEx(root, subKey, REG_OPTION_NON_VOLATILE, KEY_WRITE, key.Receive()) ==
        ERROR_SUCCESS) {
        // A failed write only means the question is asked again next time.
        const std::vector<std::uint8_t> no = RegStringBytes(u"No");
        (void)RegSetValueEx(key.Get(), kFirstRunValueName, REG_SZ, no.data(),
                            static_cast<DWORD>(no.size()));
    }
    return true;
}

}  // namespace lumexo
