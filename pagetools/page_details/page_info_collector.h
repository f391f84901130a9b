#pragma once
// The walk over a live page and its frames that tells a collector of every link or every form
// field, in document order, each frame's elements after those of the document holding the
// frame, depth first. User-interface thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumexo {

class DocumentHostI;
class HtmlElement;

// What the walk finds. A false answer stops the walk.
class PageInfoCollectorI {
  public:
    virtual ~PageInfoCollectorI() = default;
    // One link: its URL made absolute by the link URL rule, and its inner text (null when the
    // element has none).
    virtual bool OnLink(std::u16string_view /*url*/, const std::u16string* /*text*/) {
        return true;
    }
    // One text input, text area or selection list: its name, its value (null when unreadable)
    // and the element, which the collector may keep.
    virtual bool OnFormField(std::u16string_view /*name*/,
                             const std::u16string* /*value*/,
                             std::shared_ptr<HtmlElement> /*element*/) {
        return true;
    }
};

enum class PageInfoMode { kLinks = 0, kFormFields = 1 };

// False when `browser` shows no document or the collector stopped the walk.
[[nodiscard]] bool CollectPageInfo(DocumentHostI& browser,
                                   PageInfoMode mode,
                                   PageInfoCollectorI& collector);

}  // namespace lumexo
