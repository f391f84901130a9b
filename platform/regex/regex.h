#pragma once
// Perl-syntax regular expressions over UTF-16 text.
//
// A pattern is compiled once and searched many times; each search answers the first match at
// or after a position, with its start and end in code units. Text need not be valid UTF-16: a
// lone surrogate never matches a character but does not stop the search. Patterns are
// compiled to machine code when the platform allows it.
//
// A Regex object is used by one thread at a time (it keeps its match buffers).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumexo {

enum class RegexOptions : unsigned {
    kNone = 0,
    kCaseInsensitive = 1u << 0,
    // "." also matches carriage return and line feed.
    kDotMatchesNewline = 1u << 1,
};

constexpr RegexOptions operator|(RegexOptions a, RegexOptions b) {
    return static_cast<RegexOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasOption(RegexOptions set, RegexOptions option) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

// Half-open range [start, end) of code units.
struct RegexMatch {
    std::size_t start = 0;
    std::size_t end = 0;
};

// Why a pattern did not compile: the engine's message and the code-unit offset in the pattern
// where it gave up.
struct RegexError {
    std::size_t offset = 0;
    std::u16string message;
};

class Regex {
  public:
    // Null when the pattern is not valid; `error`, when given, then says why.
    static std::unique_ptr<Regex> Compile(std::u16string_view pattern,
                                          RegexOptions options,
                                          RegexError* error = nullptr);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // The first match that starts at or after `start`. Nothing when there is none, when
    // `start` lies beyond the text, or when the engine hits its resource limits.
    std::optional<RegexMatch> Find(std::u16string_view text, std::size_t start = 0) const;

    // Whether the pattern runs as compiled machine code.
    bool IsJitCompiled() const { return m_jitCompiled; }

  private:
    struct Engine;
    explicit Regex(std::unique_ptr<Engine> engine, bool jitCompiled);

    std::unique_ptr<Engine> m_engine;
    bool m_jitCompiled;
};

}  // namespace lumexo
