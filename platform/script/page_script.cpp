#include "platform/script/page_script.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/script/script_engine.h"

// Called by the engine every few thousand instructions (see the build of the engine): true
// stops the running script with an error.
extern "C" duk_bool_t lumexo_duk_exec_timeout_check(void* udata) {
    auto* state = static_cast<lumexo::ScriptHeapState*>(udata);
    if (!state || !state->deadlineArmed)
        return 0;
    if (state->clock->NowMs() < state->deadlineMs)
        return 0;
    state->timedOut = true;
    return 1;
}

namespace lumexo {

namespace {

// Every call into the engine is protected, so this only runs when the engine itself cannot
// go on (out of memory outside any protected call): there is no state to return to.
void FatalError(void*, const char* message) {
    std::fprintf(stderr, "page script engine: fatal error: %s\n", message ? message : "");
    std::abort();
}

// The engine's strings are CESU-8: characters outside the BMP arrive as two three-byte
// surrogates, which a UTF-8 decoder would refuse.
std::u16string DecodeCesu8(const char* data, std::size_t length) {
    std::u16string out;
    out.reserve(length);
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    for (std::size_t i = 0; i < length;) {
        unsigned char lead = byte(i);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
        } else if ((lead & 0xE0) == 0xC0 && i + 1 < length) {
            out += static_cast<char16_t>(((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F));
            i += 2;
        } else if ((lead & 0xF0) == 0xE0 && i + 2 < length) {
            out += static_cast<char16_t>(((lead & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) |
                                         (byte(i + 2) & 0x3F));
            i += 3;
        } else if ((lead & 0xF8) == 0xF0 && i + 3 < length) {
            char32_t c = ((lead & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) |
                         ((byte(i + 2) & 0x3F) << 6) | (byte(i + 3) & 0x3F);
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            i += 4;
        } else {
            out += u'\uFFFD';
            ++i;
        }
    }
    return out;
}

duk_ret_t SafeInstall(duk_context* ctx, void*) {
    InstallBindings(ctx);
    return 0;
}

}  // namespace

void PushText(duk_context* ctx, std::u16string_view text) {
    std::string utf8 = Utf16ToUtf8(text);
    duk_push_lstring(ctx, utf8.data(), utf8.size());
}

std::u16string TextAt(duk_context* ctx, duk_idx_t index) {
    duk_size_t length = 0;
    const char* data = duk_safe_to_lstring(ctx, index, &length);
    return DecodeCesu8(data, length);
}

ScriptHeapState& StateOf(duk_context* ctx) {
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    return *static_cast<ScriptHeapState*>(functions.udata);
}

struct PageScript::Engine {
    ScriptHeapState state;
    duk_context* ctx = nullptr;
    std::uint64_t timeLimitMs = kDefaultTimeLimitMs;

    ~Engine() {
        if (ctx)
            duk_destroy_heap(ctx);
    }

    // Runs the function or code on top of the stack under the time limit; leaves the result
    // (or the error) in its place. `call` does the protected call.
    template <typename Call>
    bool Bounded(Call call) {
        state.timedOut = false;
        state.deadlineMs = state.clock->NowMs() + timeLimitMs;
        state.deadlineArmed = true;
        bool ok = call() == DUK_EXEC_SUCCESS;
        state.deadlineArmed = false;
        if (!ok) {
            std::u16string message =
                state.timedOut ? u"script stopped: it ran too long" : TextAt(ctx, -1);
            state.owner->OnScriptError(message);
        }
        return ok;
    }
};

std::unique_ptr<PageScript> PageScript::Create(HtmlDocument& document,
                                               PageScriptOwnerI& owner,
                                               const TickClock& clock) {
    auto engine = std::make_unique<Engine>();
    engine->state.document = &document;
    engine->state.owner = &owner;
    engine->state.clock = &clock;
    engine->ctx = duk_create_heap(nullptr, nullptr, nullptr, &engine->state, FatalError);
    if (!engine->ctx)
        return nullptr;
    if (duk_safe_call(engine->ctx, SafeInstall, nullptr, 0, 1) != DUK_EXEC_SUCCESS)
        return nullptr;
    duk_pop(engine->ctx);
    return std::unique_ptr<PageScript>(new PageScript(std::move(engine)));
}

PageScript::PageScript(std::unique_ptr<Engine> engine) : m_engine(std::move(engine)) {}

PageScript::~PageScript() = default;

void PageScript::SetTimeLimitMs(std::uint64_t limitMs) {
    m_engine->timeLimitMs = limitMs;
}

bool PageScript::Run(std::u16string_view code) {
    duk_context* ctx = m_engine->ctx;
    std::string utf8 = Utf16ToUtf8(code);
    bool ok = m_engine->Bounded([&] { return duk_peval_lstring(ctx, utf8.data(), utf8.size()); });
    duk_pop(ctx);
    return ok;
}

bool PageScript::RunPageScripts() {
    // The scripts are taken first: a script may rewrite the page under the walk.
    std::vector<std::u16string> scripts;
    for (HtmlElement* element :
         m_engine->state.document->GetElementsByTagName(u"script").Elements())
        scripts.push_back(element->InnerHtml());
    bool allOk = true;
    for (const auto& script : scripts)
        allOk = Run(script) && allOk;
    return allOk;
}

ScriptEventResult PageScript::FireEvent(HtmlElement& element,
                                        std::u16string_view handlerAttribute) {
    auto body = element.GetAttribute(handlerAttribute);
    if (!body)
        return ScriptEventResult::kNoHandler;
    duk_context* ctx = m_engine->ctx;
    // The handler sees the element's properties as names ("OnEnable(id)"), and "this".
    std::string source = "(function () { with (this) {\n" + Utf16ToUtf8(*body) + "\n} })";
    if (duk_peval_lstring(ctx, source.data(), source.size()) != DUK_EXEC_SUCCESS) {
        m_engine->state.owner->OnScriptError(TextAt(ctx, -1));
        duk_pop(ctx);
        return ScriptEventResult::kFailed;
    }
    PushElement(ctx, &element);
    bool ok = m_engine->Bounded([&] { return duk_pcall_method(ctx, 0); });
    ScriptEventResult result = ScriptEventResult::kReturnedNothing;
    if (!ok)
        result = ScriptEventResult::kFailed;
    else if (duk_is_boolean(ctx, -1))
        result = duk_get_boolean(ctx, -1) ? ScriptEventResult::kReturnedTrue
                                          : ScriptEventResult::kReturnedFalse;
    duk_pop(ctx);
    return result;
}

}  // namespace lumexo
