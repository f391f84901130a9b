#pragma once
// Text held by a node of the document model: a tag's attribute name or value, a run of text.
//
// The text of a parsed node lies in its parse's arena (see node_arena.h), which lives as long
// as the last node made from it; the string only points at it. Text set after the parse (a
// script's new value, an element made one at a time) is a heap copy the string owns. Either
// way the text reads as a std::u16string_view.
//
// A string is moved, never copied: a pointer into an arena must not leave the node that keeps
// the arena alive. Callers that want to keep the text take a std::u16string of it.

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace lumexo {

class HtmlString {
  public:
    HtmlString() = default;
    // A copy of `text` that the string owns.
    explicit HtmlString(std::u16string_view text) {
        if (text.empty())
            return;
        char16_t* copy = new char16_t[text.size()];
        std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
        m_data = copy;
        m_size = text.size();
        m_owned = true;
    }
    // Text that lives elsewhere at least as long as this string (the arena of a parse).
    static HtmlString Borrowed(std::u16string_view text) {
        HtmlString borrowed;
        borrowed.m_data = text.data();
        borrowed.m_size = text.size();
        return borrowed;
    }

    HtmlString(HtmlString&& other) noexcept
        : m_data(other.m_data), m_size(other.m_size), m_owned(other.m_owned) {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_owned = false;
    }
    HtmlString& operator=(HtmlString&& other) noexcept {
        if (this != &other) {
            Release();
            m_data = other.m_data;
            m_size = other.m_size;
            m_owned = other.m_owned;
            other.m_data = nullptr;
            other.m_size = 0;
            other.m_owned = false;
        }
        return *this;
    }
    HtmlString(const HtmlString&) = delete;
    HtmlString& operator=(const HtmlString&) = delete;
    ~HtmlString() { Release(); }

    std::u16string_view View() const { return {m_data, m_size}; }
    operator std::u16string_view() const { return View(); }
    std::u16string Str() const { return std::u16string(View()); }
    const char16_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    friend bool operator==(const HtmlString& a, std::u16string_view b) { return a.View() == b; }
    friend bool operator==(const HtmlString& a, const HtmlString& b) {
        return a.View() == b.View();
    }

  private:
    void Release() {
        if (m_owned)
            delete[] m_data;
    }

    const char16_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_owned = false;
};

}  // namespace lumexo
