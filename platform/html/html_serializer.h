#pragma once
// Writes the content of a node of the document model back as HTML (innerHTML): lower-case
// tag names, attribute values in double quotes, text escaped except inside raw-text elements,
// no end tag for void elements but "embed" (written "<embed ...></embed>").

#include <string>

namespace lumexo {

class HtmlNode;

std::u16string SerializeChildren(const HtmlNode& node);

}  // namespace lumexo
