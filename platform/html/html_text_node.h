#pragma once
// A run of text, or a comment, in the document model.

#include <memory_resource>
#include <string_view>

#include "platform/html/html_node.h"
#include "platform/html/html_string.h"

namespace lumexo {

class HtmlTextNode final : public HtmlNode {
  public:
    // `type` is kText or kComment; the node keeps a copy of `data`.
    HtmlTextNode(HtmlDocument* document, HtmlNodeType type, std::u16string_view data)
        : HtmlNode(type, document), m_data(data) {}
    // A parsed node: `data` lies in the arena `memory` belongs to.
    HtmlTextNode(ParsedNodeKey,
                 HtmlDocument* document,
                 HtmlNodeType type,
                 std::u16string_view data,
                 std::pmr::memory_resource* memory)
        : HtmlNode(type, document, memory), m_data(HtmlString::Borrowed(data)) {}

    std::u16string_view Data() const { return m_data; }
    void SetData(std::u16string_view data) {
        m_data = HtmlString(data);
        NotifyChanged();
    }

  private:
    HtmlString m_data;
};

}  // namespace lumexo
