#include "toolband/layout/layout_document.h"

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
constexpr std::u16string_view kComparedAttributes[] = {
    u"command", u"name",      u"caption",       u"width",      u"image",
    u"tooltip", u"auto-size", u"toggle-button", u"fixed-list",
};

bool ElementsEqual(const XmlNode& x, const XmlNode& y) {
    for (std::u16string_view attribute : kComparedAttributes) {
        if (ReadAttribute(x, attribute) != ReadAttribute(y, attribute))
            return false;
    }
    // The children kElementChildrenXPath selects, walked directly: the comparison runs at every
    // start, over every element of two documents.
    const std::vector<XmlNode> childrenX = x.ChildElements();
    const std::vector<XmlNode> childrenY = y.ChildElements();
    if (childrenX.size() != childrenY.size())
        return false;
    for (size_t i = 0; i < childrenX.size(); ++i) {
        if (!ElementsEqual(childrenX[i], childrenY[i]))
            return false;
    }
    return true;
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
    if (!ReadAttribute(element, u"caption").empty() &&
        ReadAttribute(element, u"show-caption") == u"yes")
        style |= kShowCaption;
    if (!ReadAttribute(element, u"image").empty())
        style |= kHasImage;
    return style;
}

ControlFlags ControlFlagsOf(const XmlNode& element, LayoutPosition position) {
    ControlFlags flags = 0;
    if (ReadAttribute(element, u"auto-size") == u"yes")
        flags |= kAutoSize;
    if (ReadAttribute(element, u"fixed-list") == u"yes")
        flags |= kFixedList;
    if (ReadAttribute(element, u"toggle-button") == u"yes")
        flags |= kToggleButton;
    if (ReadAttribute(element, u"command").empty())
        flags |= kNoCommand;
    if (IntegerOfText(ReadAttribute(element, u"disabled")) != 0)
        flags |= kHidden;
    if (position == LayoutPosition::kFirstTopLevel && ReadNodeName(element) == u"menu" &&
        flags == kNoCommand && DisplayStyleOf(element) == kHasImage)
        flags |= kLogoMenu;
    return flags;
}

bool LayoutsEqual(const XmlDocument& a, const XmlDocument& b) {
    XmlNode rootA = FindNode(a, kToolbandRootXPath);
    XmlNode rootB = FindNode(b, kToolbandRootXPath);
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
