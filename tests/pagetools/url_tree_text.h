#pragma once
// The children of a URL tree as lines "kind url", a "*" after nodes in the selection, frame
// trees indented below their root, so that a test compares a whole tree in one expectation.

#include <string>
#include <vector>

#include "pagetools/html/url_node.h"
#include "platform/base/text.h"

namespace lumexo {

inline void DescribeChildren(const UrlNode& node,
                             const std::string& indent,
                             std::vector<std::string>& lines) {
    for (const UrlNode* child = node.firstChild.get(); child; child = child->nextSibling.get()) {
        lines.push_back(indent + std::to_string(child->kind) + " " + U8(child->url) +
                        (child->inSelection ? " *" : ""));
        DescribeChildren(*child, indent + "  ", lines);
    }
}

inline std::vector<std::string> DescribeChildren(const UrlNode& root) {
    std::vector<std::string> lines;
    DescribeChildren(root, "", lines);
    return lines;
}

}  // namespace lumexo
