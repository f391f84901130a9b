#pragma once
// The page area of a browser window: shows the page of its browser (and of the frames) as
// widgets (page_renderer.h) and keeps them bound to the document model. Whatever changes the
// document (a script, the toolbar, the page loading) shows before the user-interface thread
// next waits; what the user types goes into the document at once. User-interface thread only.

#include <QPixmap>
#include <QScrollArea>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/com/com_ptr.h"

namespace lumexo {
class HtmlDocument;
}

namespace lumexo::host {

class BrowserC;
class PageRenderer;

class PageView final : public QScrollArea {
  public:
    explicit PageView(QWidget* parent);
    ~PageView() override;

    // Shows the pages of `browser` (a window's browser; null shows nothing).
    void Bind(BrowserC* browser);
    // Builds the widgets again from the document now.
    void Rebuild();
    // Rebuilds when any shown document changed since the last build.
    void RebuildIfChanged();
    // The same on the next turn of the message loop.
    void QueueRebuild();

    // As a person would: clicks the element's widget (or the element itself when it has no
    // widget of its own, such as a link), or types `text` into its widget key by key. False
    // when the page holds no such element or it takes no typing.
    bool ClickElement(std::u16string_view id);
    bool TypeIntoElement(std::u16string_view id, std::u16string_view text);

    // How many times the widgets were built, for tests.
    int BuildCount() const { return m_buildCount; }

  private:
    class Owner;
    using Versions = std::vector<std::pair<const HtmlDocument*, std::uint64_t>>;
    Versions CurrentVersions() const;

    ComPtr<BrowserC> m_browser;
    std::unique_ptr<Owner> m_owner;
    std::unique_ptr<PageRenderer> m_renderer;
    std::map<QString, QPixmap> m_imageCache;
    Versions m_shownVersions;
    bool m_rebuildQueued = false;
    int m_buildCount = 0;
};

}  // namespace lumexo::host
