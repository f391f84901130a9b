#include "platform/regex/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace lumexo {

namespace {

// Enough for the lazy patterns of page scans over megabytes of text; the engine falls back
// to "no match" past it instead of overflowing.
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 1024 * 1024;

PCRE2_SPTR16 Units(std::u16string_view text) {
    return reinterpret_cast<PCRE2_SPTR16>(text.data());
}

}  // namespace

struct Regex::Engine {
    pcre2_code_16* code = nullptr;
    pcre2_match_data_16* matchData = nullptr;
    pcre2_match_context_16* matchContext = nullptr;
    pcre2_jit_stack_16* jitStack = nullptr;

    ~Engine() {
        pcre2_jit_stack_free_16(jitStack);
        pcre2_match_context_free_16(matchContext);
        pcre2_match_data_free_16(matchData);
        pcre2_code_free_16(code);
    }
};

Regex::Regex(std::unique_ptr<Engine> engine, bool jitCompiled)
    : m_engine(std::move(engine)), m_jitCompiled(jitCompiled) {}

Regex::~Regex() = default;

std::unique_ptr<Regex> Regex::Compile(std::u16string_view pattern,
                                      RegexOptions options,
                                      RegexError* error) {
    // Page text is whatever a server sent: UTF-16 with possibly unpaired surrogates, which
    // must not make a search fail.
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (HasOption(options, RegexOptions::kCaseInsensitive))
        flags |= PCRE2_CASELESS;
    if (HasOption(options, RegexOptions::kDotMatchesNewline))
        flags |= PCRE2_DOTALL;

    auto engine = std::make_unique<Engine>();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    engine->code =
        pcre2_compile_16(Units(pattern), pattern.size(), flags, &errorCode, &errorOffset, nullptr);
    if (!engine->code) {
        if (error) {
            PCRE2_UCHAR16 buffer[256];
            int length = pcre2_get_error_message_16(errorCode, buffer, 256);
            error->offset = errorOffset;
            error->message = length > 0 ? std::u16string(reinterpret_cast<char16_t*>(buffer),
                                                         static_cast<std::size_t>(length))
                                        : u"invalid pattern";
        }
        return nullptr;
    }

    engine->matchData = pcre2_match_data_create_from_pattern_16(engine->code, nullptr);
    engine->matchContext = pcre2_match_context_create_16(nullptr);
    if (!engine->matchData || !engine->matchContext) {
        if (error)
            *error = RegexError{0, u"out of memory"};
        return nullptr;
    }

    // Machine code is an optimisation: without it (no JIT on this platform, or no executable
    // memory) the interpreter gives the same answers.
    bool jit = pcre2_jit_compile_16(engine->code, PCRE2_JIT_COMPLETE) == 0;
    if (jit) {
        engine->jitStack = pcre2_jit_stack_create_16(kJitStackStart, kJitStackMax, nullptr);
        if (engine->jitStack)
            pcre2_jit_stack_assign_16(engine->matchContext, nullptr, engine->jitStack);
    }
    return std::unique_ptr<Regex>(new Regex(std::move(engine), jit));
}

std::optional<RegexMatch> Regex::Find(std::u16string_view text, std::size_t start) const {
    if (start > text.size())
        return std::nullopt;
    int rc = pcre2_match_16(m_engine->code, Units(text), text.size(), start, 0, m_engine->matchData,
                            m_engine->matchContext);
    if (rc < 0)
        return std::nullopt;  // no match, or a resource limit: both mean "nothing found"
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(m_engine->matchData);
    // \K in a lookbehind can report an end before the start; keep the range well-formed.
    if (ovector[1] < ovector[0])
        return RegexMatch{ovector[0], ovector[0]};
    return RegexMatch{ovector[0], ovector[1]};
}

}  // namespace lumexo
