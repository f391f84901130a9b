#pragma once
// A run of text, or a comment, in the document model.

#include <string>
#include <string_view>

#include "platform/html/html_node.h"

namespace lumexo {

class HtmlTextNode final : public HtmlNode {
  public:
    // `type` is kText or kComment.
    HtmlTextNode(HtmlDocument* document, HtmlNodeType type, std::u16string data)
        : HtmlNode(type, document), m_data(std::move(data)) {}

    const std::u16string& Data() const { return m_data; }
    void SetData(std::u16string_view data) {
        m_data = std::u16string(data);
        NotifyChanged();
    }

  private:
    std::u16string m_data;
};

}  // namespace lumexo
