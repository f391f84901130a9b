#include "options/html_buffer.h"

namespace lumexo {

void HtmlBufferC::AppendText(std::u16string_view text) {
    if (m_capacity == 0) {
        m_capacity = text.size() + 1;
    } else {
        while (m_text.size() + text.size() + 1 > m_capacity)
            m_capacity *= 2;
    }
    m_text.reserve(m_capacity);
    m_text += text;
}

}  // namespace lumexo
