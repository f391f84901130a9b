#pragma once
// The page area of a browser window, a window of class "Internet Explorer_Server": the page
// of its browser laid out and painted by the HTML and CSS layout engine (host/page), form
// controls as real widgets placed on the boxes the engine lays out for them, frames as child
// views. The document model is the one source of truth: the view follows its changes and,
// before the user-interface thread next waits, builds again only the changed subtree and lays
// out only what it can move (a table cell alone when its row and columns keep their sizes).
// A long page shows its first part first: the rest is built and laid out part by part on the
// turns of the message loop that follow, between the user's events.
// What the user types goes into the document at once. User-interface thread only.

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/com/com_ptr.h"

namespace lumexo {
class HtmlDocument;
class HtmlElement;
class HtmlNode;
}  // namespace lumexo

namespace lumexo::host {

class BrowserC;
class PageShown;

class PageView final : public QAbstractScrollArea {
  public:
    explicit PageView(QWidget* parent);
    ~PageView() override;

    // Shows the pages of `browser` (a window's browser or a frame's; null shows nothing).
    void Bind(BrowserC* browser);
    // Builds the page again from the document now and lays it out.
    void Rebuild();
    // Takes in what changed in the document since it was last shown.
    void RebuildIfChanged();
    // The same on the next turn of the message loop.
    void QueueRebuild();
    // Lays the whole page out again (what a change that may move anything costs).
    void LayOutAll();

    // Where the status text of the page goes (a link's address under the pointer, or what
    // its onmouseover handler set).
    void SetStatusSink(std::function<void(std::u16string_view)> sink);

    // As a person would: clicks the element's widget (or the element itself when it has no
    // widget of its own, such as a link), or types `text` into its widget key by key. False
    // when the page holds no such element or it takes no typing.
    [[nodiscard]] bool ClickElement(std::u16string_view id);
    [[nodiscard]] bool TypeIntoElement(std::u16string_view id, std::u16string_view text);

    // The text of the page as laid out (frames not included), for tests and dumps.
    QString ShownText() const;
    // For tests and benchmarks: how often the page was built from the top, and laid out whole.
    int BuildCount() const { return m_buildCount; }
    int FullLayoutCount() const { return m_fullLayoutCount; }
    // Whether parts of a long page still wait to be built and laid out.
    bool HasMoreParts() const;
    // The child views of the page's frames.
    std::vector<PageView*> FrameViews() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

  private:
    friend class PageShown;
    struct Changes {
        std::vector<std::weak_ptr<HtmlNode>> nodes;
        bool whole = false;
    };
    void Attach(HtmlDocument* document);
    // Builds the tree of the page shown again from the document (keeping its images, sheets
    // and widgets) and lays it out: what a style sheet that arrived changes.
    void BuildAgain();
    bool HasChanges() const;
    void ShowFrameset();
    void UpdateScrollBars();
    // Builds and lays out the next part of a long page on a later turn of the message loop,
    // after what is shown now was painted.
    void QueueNextPart();
    // Puts the page shown aside to be deleted on a later turn.
    void RetireShown();
    void PlaceControls();
    void OnMouseMove(QPoint point);
    void OnClick(QPoint point);
    HtmlElement* ElementAt(QPoint point) const;

    ComPtr<BrowserC> m_browser;
    HtmlDocument* m_document = nullptr;
    std::shared_ptr<Changes> m_changes;
    std::unique_ptr<PageShown> m_shown;
    std::vector<std::unique_ptr<PageShown>> m_retired;
    QPointer<QWidget> m_frameset;
    std::function<void(std::u16string_view)> m_statusSink;
    const HtmlElement* m_hoveredLink = nullptr;
    int m_layoutWidth = -1;
    bool m_rebuildQueued = false;
    QTimer* m_nextPart = nullptr;  // a child of the view
    int m_buildCount = 0;
    int m_fullLayoutCount = 0;
};

}  // namespace lumexo::host
