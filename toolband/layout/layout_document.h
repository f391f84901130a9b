#pragma once
// The toolband layout document: its namespace, the element kinds, what an element's
// attributes mean for the control it creates (display style and flags), the comparison that
// decides whether the user's stored copy still fits the built-in document, and the first-run
// mark kept beside the stored copy.
//
// A layout is an XML document whose root is `toolband` in the toolband namespace; its element
// children are the top-level controls, left to right, and a `menu` holds its items.

#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "platform/xml/xml_document.h"
#include "toolband/engine/control_flags.h"

namespace lumexo {

// The namespace of toolband documents, declared as the default namespace on their root.
inline constexpr std::u16string_view kToolbandNamespaceUri = u"urn:schemas-orvane-com:toolband";
// The selection namespaces of toolband documents: "toolband" for the document's elements and
// "ms" for the XSLT extension namespace.
inline constexpr std::u16string_view kToolbandNamespaces =
    u"xmlns:toolband='urn:schemas-orvane-com:toolband' "
    u"xmlns:ms='urn:schemas-microsoft-com:xslt'";
inline constexpr std::u16string_view kToolbandRootXPath = u"/toolband:toolband";
inline constexpr std::u16string_view kElementChildrenXPath = u"child::*";

// The built-in document: an HTML resource of the toolbar module.
inline constexpr std::u16string_view kLayoutResourceName = u"ToolBandLayout.xml";
// Beside the stored copy: the mark that the toolbar has run before.
inline constexpr std::u16string_view kFirstRunValueName = u"FirstRun";

// The ControlKind code of an element name ("separator" 0 ... "menu" 6), -1 for any other name
// (compared exactly: "Menu" is no kind).
int ElementKindIndex(std::u16string_view name);

// ShowCaption when `caption` is non-empty and `show-caption` is exactly "yes"; HasImage when
// `image` is non-empty.
DisplayStyle DisplayStyleOf(const XmlNode& element);

enum class LayoutPosition { kFirstTopLevel, kOther };

// The flags an element's attributes ask for: AutoSize, FixedList and ToggleButton for "yes",
// NoCommand for an empty `command`, Hidden for a non-zero `disabled`, and LogoMenu for the
// first top-level element when it is a `menu` whose other flags are exactly NoCommand and
// whose display style is exactly HasImage.
ControlFlags ControlFlagsOf(const XmlNode& element, LayoutPosition position);

// The document element when it is `toolband` in the toolband namespace (what
// kToolbandRootXPath selects, found without running it); null otherwise.
XmlNode ToolbandRoot(const XmlDocument& document);

// Whether two layouts describe the same controls: the roots, and recursively every pair of
// element children at the same index, agree in the attributes command, name, caption, width,
// image, tooltip, auto-size, toggle-button and fixed-list (absent equals empty) and in their
// number of element children. Element names and `disabled` are not compared. Documents
// without a toolband root count as equal.
bool LayoutsEqual(const XmlDocument& a, const XmlDocument& b);

// True exactly once per key: when the REG_SZ value FirstRun under `root`\`subKey` is absent
// or empty (a value of another type counts as empty), it is set to "No" and the answer is
// true; afterwards false, in this and every other process, while the value stays.
bool IsFirstRun(HKEY root, std::u16string_view subKey);

}  // namespace lumexo
