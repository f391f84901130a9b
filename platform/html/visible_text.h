#pragma once
// The visible text of an element (innerText): what a reader sees of it, as plain text.
//
// Script, style, head and similar content is left out. Runs of white space become one space,
// except inside "pre", "textarea", "xmp" and "listing". Block elements start and end a line
// and "br" breaks one; lines are ended by "\r\n". Table cells of a row are separated by a tab.
// No white space is kept at the start or end of the result.

#include <string>
#include <string_view>

namespace lumexo {

class HtmlElement;

std::u16string VisibleText(const HtmlElement& element);

// Whether the visible text of `element` is `expected`, found without making a copy of it: the
// walk stops at the first character that differs.
bool VisibleTextIs(const HtmlElement& element, std::u16string_view expected);

}  // namespace lumexo
