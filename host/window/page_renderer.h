#pragma once
// Turns a page of the document model into widgets: text, links, headings, lists and tables as
// rich text (runs of content without controls share one label), form controls as live
// widgets bound to their elements, images loaded through the browser's protocols, frames as
// boxes showing their browsers' pages. What the user does to a widget goes to the document
// at once (through the engine's page actions); the view rebuilds the widgets when the
// document changes otherwise. User-interface thread only.

#include <QPixmap>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QBoxLayout;
class QLabel;
class QTextBrowser;
class QVBoxLayout;
class QWidget;

namespace lumexo {
class HtmlElement;
class HtmlNode;
}  // namespace lumexo

namespace lumexo::host {

class BrowserC;
class UrlLoaderI;

// What the renderer reports back to its view.
class PageRendererOwnerI {
  public:
    virtual ~PageRendererOwnerI() = default;
    // The user changed a control's value: the document now holds it (the view need not
    // rebuild for this change).
    virtual void OnUserEdit() = 0;
    // The user acted on the page in a way that may change it or start a navigation.
    virtual void OnUserAction() = 0;
};

// One rendering of a page and everything it made: bound controls, links, image loads.
class PageRenderer {
  public:
    PageRenderer(PageRendererOwnerI& owner, std::map<QString, QPixmap>& imageCache);
    ~PageRenderer();

    // Renders the page of `browser` (and its frames) into `layout`. True when the page is
    // shown by one view that fills the space it is given (a page of text alone).
    bool Render(BrowserC& browser, QVBoxLayout* layout);

    // The widget showing a form control, or null.
    QWidget* WidgetFor(const HtmlElement* element) const;

  private:
    struct Flow;

    void RenderChildren(BrowserC& browser, HtmlElement& parent, QVBoxLayout* out);
    void RenderBlock(BrowserC& browser, HtmlElement& element, QVBoxLayout* out);
    void RenderFrame(BrowserC* frame, QBoxLayout* out);
    QWidget* MakeControl(BrowserC& browser, HtmlElement& element);
    QLabel* MakeTextLabel(BrowserC& browser, const QString& html);
    QTextBrowser* MakeTextView(const QString& html);
    // A rich-text link "#<index>" was activated.
    void FollowLink(const QString& link);
    void AppendRichText(const HtmlNode& node, QString& html, bool preformatted);
    bool HoldsWidgets(const HtmlElement& element) const;

    PageRendererOwnerI& m_owner;
    std::map<QString, QPixmap>& m_imageCache;
    std::map<const HtmlElement*, bool> m_holdsWidgets;
    std::map<const HtmlElement*, QWidget*> m_controls;
    // Rich-text links are "#<index>" into this table: the anchor and the browser of its page.
    std::vector<std::pair<std::weak_ptr<HtmlNode>, BrowserC*>> m_links;
    std::vector<std::unique_ptr<UrlLoaderI>> m_imageLoads;
    BrowserC* m_currentBrowser = nullptr;  // whose page is being rendered
};

}  // namespace lumexo::host
