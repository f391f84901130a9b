#pragma once
// Building the toolbar from the layout document: the document named by the context's layout
// URL is merged with the user's stored copy (which keeps the hidden controls) and turned into
// controls, left to right, menus with their items. Called on the user-interface thread that
// owns the toolbar; the loader keeps no state between calls and no control keeps a link to the
// XML.

#include <string_view>

#include "platform/xml/xml_node.h"

namespace lumexo {

class CommandContainerI;
class ControlCollectionI;
class ToolBandC;

// The messages shown as the toolbar's only control when the layout cannot be used; %s is the
// document's URL.
inline constexpr std::u16string_view kCantFindLayoutMessage = u"Can't find XML document %s.";
inline constexpr std::u16string_view kCantParseLayoutMessage = u"Unable to parse XML document %s.";
inline constexpr std::u16string_view kNoToolbandTagMessage =
    u"The XML document %s does not contain a toolband tag.";
// The error message is cut to this many characters.
inline constexpr std::size_t kMaxLayoutMessageLength = 2047;

// Loads the document of context.GetLayoutUrl() (asynchronously named for "res://" URLs, but
// complete when the load returns), uses the stored copy instead when LayoutsEqual says it
// still fits (so the user's hidden controls stay), otherwise stores the document as the new
// copy, and builds the controls. A document that cannot be created, parsed, or has no toolband
// root becomes an error label bound to ToolBand.Nop, and the answer is still true. False when
// the URL is empty or building a menu's items fails: the toolbar was not filled.
[[nodiscard]] bool LoadLayout(ToolBandC& toolBand, const CommandContainerI& context);

// Creates and appends the controls of the element children of `element`: to `parentMenu`
// when given, else to the toolbar. A child whose command is not registered, or whose name is
// no control kind, is dropped with everything inside it.
[[nodiscard]] bool BuildControls(ToolBandC& toolBand,
                                 const CommandContainerI& context,
                                 const XmlNode& element,
                                 ControlCollectionI* parentMenu);

// Re-reads the stored copy and shows or hides the top-level controls by their `disabled`
// attributes, counting positions in document order; the first control is never touched.
// False when there is no stored copy or it has no toolband root.
[[nodiscard]] bool ApplyDisabledFlags(ToolBandC& toolBand, const CommandContainerI& context);

}  // namespace lumexo
