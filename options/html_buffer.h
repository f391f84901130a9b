#pragma once
// A growable wide-text buffer with printf-style appends, in which option values write their
// options-file elements and the options file is built.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/format.h"

namespace lumexo {

class HtmlBufferC {
  public:
    // Formats the arguments by printf rules and appends the result. The first append adopts the
    // formatted text (capacity = its length + 1); later ones double the capacity until the text
    // fits behind the content. A null format appends nothing.
    template <typename... Args>
    void Append(const char16_t* format, const Args&... args) {
        if (!format)
            return;
        const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
        AppendText(FormatArgs(format, std::span<const FormatArg>(list, sizeof...(Args))));
    }

    // The whole content; empty before the first append.
    const std::u16string& GetText() const { return m_text; }
    // Characters the buffer can hold, terminator included; 0 before the first append.
    std::size_t Capacity() const { return m_capacity; }

  private:
    void AppendText(std::u16string_view text);

    std::u16string m_text;
    std::size_t m_capacity = 0;
};

}  // namespace lumexo
