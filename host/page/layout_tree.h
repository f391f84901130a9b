#pragma once
// The layout engine's tree of one document of the document model. The document model stays
// the one source of truth: the tree is built by walking it (no second parse of the page's
// text), keeps which engine element shows which model element, and follows changes of the
// model by building again only the subtree that changed, so that the view can lay out again
// only what the change can move (see LayOutCell).
//
// Presentational attributes of HTML 4 that the engine does not read itself (cellpadding,
// nowrap, table borders, align on blocks, img align and border) become style hints of the
// element, below the page's own inline style. User-interface thread only.

#include <litehtml.h>

#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lumexo {
class HtmlDocument;
class HtmlElement;
class HtmlNode;
}  // namespace lumexo

namespace lumexo::host {

class ControlElement;
class PageContainer;

// What the tree needs from its view for elements shown as widgets.
class ControlFactoryI {
  public:
    virtual ~ControlFactoryI() = default;
    // Whether the element is shown as a widget of the browser's own.
    virtual bool IsControl(const HtmlElement& element) const = 0;
    // Makes (or finds) the widget of `element` and answers its natural size.
    virtual QSize PrepareControl(HtmlElement& element) = 0;
    // The element's box in page coordinates, from a draw pass.
    virtual void ControlPlaced(const HtmlElement& element, const litehtml::position& box) = 0;
};

class LayoutTree {
  public:
    LayoutTree(PageContainer& container, litehtml::context& context, ControlFactoryI& controls);
    ~LayoutTree();

    // Builds the tree of `document` (its body): of a long page only its first part, as many of
    // the body's children as hold about kFirstPartElements elements; AppendNextPart adds the
    // rest part by part.
    void Build(HtmlDocument& document);
    // Whether children of the body remain to be built.
    bool HasMoreParts() const { return m_nextBodyChild.has_value(); }
    // Builds and styles the next part of the body's children (each part twice the one before,
    // so that laying the page out after each part costs at most twice one layout of the whole);
    // false when nothing remained.
    bool AppendNextPart();
    const litehtml::document::ptr& Document() const { return m_document; }

    // How a change of the model was taken in.
    enum class Patch {
        kNone,     // nothing shown changed (or only a control's value, which its widget shows)
        kSubtree,  // one subtree was built again: lay out (LayOutCell first, then the page)
        kRebuilt,  // the tree was built again from the top
    };
    // Takes in the nodes that changed since the last call (null: the whole content).
    Patch Apply(HtmlDocument& document,
                const std::vector<std::shared_ptr<HtmlNode>>& changed,
                bool wholeDocument);
    // The engine element that was built again by the last kSubtree patch.
    const litehtml::element::ptr& PatchedElement() const { return m_patched; }
    // Whether the last patch made widgets (which then need their places).
    bool PatchMadeControls() const { return m_patchedControls; }

    // Lays out again only the table cell around the patched element when the change cannot
    // move anything outside its row: the columns keep their widths and the row its height.
    // False when that cannot be shown; the caller then lays out the whole page.
    [[nodiscard]] bool LayOutCell();

    // The model element an engine element (or its nearest shown ancestor) stands for.
    HtmlElement* ModelElement(const litehtml::element* element) const;

  private:
    enum class Content { kNow, kLater };
    litehtml::element::ptr BuildElement(HtmlElement& element, Content content = Content::kNow);
    void AppendChildren(HtmlElement& model, const litehtml::element::ptr& parent);
    // Appends the body's children from `first` on until about `elements` elements were built;
    // answers where it stopped (null at the end).
    std::optional<std::size_t> AppendBodyChildren(std::size_t first, std::size_t elements);
    void AppendWords(std::u16string_view text, const litehtml::element::ptr& parent);
    void StyleSubtree(const litehtml::element::ptr& element);
    void Forget(const litehtml::element::ptr& element);
    litehtml::string_map AttributesOf(const HtmlElement& element,
                                      const litehtml::string_map& hints);
    litehtml::string_map HintsOf(const HtmlElement& element) const;
    std::size_t Signature(const HtmlElement& element) const;

    PageContainer& m_container;
    litehtml::context& m_context;
    ControlFactoryI& m_controls;
    litehtml::css m_authorCss;
    litehtml::document::ptr m_document;
    litehtml::element::ptr m_body;
    // What each shown model element became, and the signature of its tag and attributes then.
    struct Shown {
        litehtml::element* element = nullptr;
        std::size_t signature = 0;
    };
    std::unordered_map<const HtmlNode*, Shown> m_shown;
    std::unordered_map<const litehtml::element*, std::weak_ptr<HtmlNode>> m_models;
    litehtml::element::ptr m_patched;
    // The model's body and the index of its first child not built yet, while parts remain.
    std::weak_ptr<HtmlNode> m_modelBody;
    std::optional<std::size_t> m_nextBodyChild;
    std::size_t m_partElements = 0;
    bool m_patchedControls = false;
};

}  // namespace lumexo::host
