/*
 * Turns text into a resource id and compares ids. Text in the "#<decimal>" form becomes an
 * integer, and what does not fit that form stays a name, so the two kinds do not match each other.
 */
#include "platform/system/resource_id.h"

#include "platform/base/text.h"

namespace lumexo {

ResourceId::ResourceId(std::u16string_view text) {
    // One to five digits after the "#": "#65535" is the longest text that can fit, and a lone "#"
    // is a name.
    if (text.size() >= 2 && text.size() <= 6 && text[0] == u'#') {
        std::uint32_t value = 0;
        bool digits = true;
        for (char16_t c : text.substr(1)) {
            if (c < u'0' || c > u'9') {
                digits = false;
                break;
            }
            value = value * 10 + static_cast<std::uint32_t>(c - u'0');
        }
        // Five digits can still be too large: "#70000" stays a name.
        if (digits && value <= 0xFFFF) {
            m_isInteger = true;
            m_integer = static_cast<std::uint16_t>(value);
            return;
        }
    }
    m_name = std::u16string(text);
}

bool ResourceId::Matches(const ResourceId& other) const {
    if (m_isInteger != other.m_isInteger)
        return false;
    return m_isInteger ? m_integer == other.m_integer : EqualsIgnoreCase(m_name, other.m_name);
}

bool ResourceId::MatchesName(std::u16string_view name) const {
    return !m_isInteger && EqualsIgnoreCase(m_name, name);
}

std::u16string ResourceId::ToString() const {
    if (!m_isInteger)
        return m_name;
    return u"#" + Utf8ToUtf16(std::to_string(m_integer));
}

}  // namespace lumexo
