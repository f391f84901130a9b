#pragma once
// The Duktape heap behind a PageScript and its binding to the document model; private to
// this library.

#include <duktape.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/ticks.h"

namespace lumexo {

class HtmlDocument;
class HtmlElement;
class HtmlNode;
class PageScriptOwnerI;

struct ScriptHeapState {
    HtmlDocument* document = nullptr;
    PageScriptOwnerI* owner = nullptr;
    const TickClock* clock = nullptr;
    std::uint64_t deadlineMs = 0;
    bool deadlineArmed = false;
    bool timedOut = false;

    // Elements handed to scripts, kept alive while the heap lives; a script holds the index.
    std::vector<std::shared_ptr<HtmlNode>> elements;
    std::unordered_map<const HtmlNode*, std::uint32_t> handles;
};

// Text across the engine boundary: UTF-16 in, the engine's CESU-8 out.
void PushText(duk_context* ctx, std::u16string_view text);
std::u16string TextAt(duk_context* ctx, duk_idx_t index);

ScriptHeapState& StateOf(duk_context* ctx);

// Defines window, document, location and the element prototype on the global object.
void InstallBindings(duk_context* ctx);

// Pushes the script object for `element` (the same object each time), or null.
void PushElement(duk_context* ctx, HtmlElement* element);

}  // namespace lumexo
