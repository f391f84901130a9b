#pragma once
// The style sheets one shown document refers to (its LINK elements and the @import rules of its
// sheets), by absolute URL: each is loaded once through the browser's own loading (res:, file:,
// http:) and kept while the document is shown, so that building the tree again (after a change
// of the page, or when another sheet arrives) reads them from here. The page is laid out at
// once with what has arrived; each sheet that arrives later asks for the tree to be built
// again. User-interface thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/engine/url_loader.h"

namespace lumexo::host {

class PageStyleSheets {
  public:
    PageStyleSheets(LoadContext loading, std::function<void()> onArrived);
    ~PageStyleSheets();
    PageStyleSheets(const PageStyleSheets&) = delete;
    PageStyleSheets& operator=(const PageStyleSheets&) = delete;

    // The text of the sheet at `url` (absolute), as UTF-8. Null while it loads (the first ask
    // starts loading it); empty when it could not be loaded.
    std::optional<std::string> Text(const std::u16string& url);
    // Whether every sheet asked for has answered (read or failed).
    bool AllAnswered() const;

  private:
    struct Entry {
        std::unique_ptr<UrlLoaderI> load;
        std::optional<std::string> text;
    };
    void OnLoaded(const std::u16string& url, LoadResult result);

    LoadContext m_loading;
    std::function<void()> m_onArrived;
    std::map<std::u16string, Entry> m_entries;
};

}  // namespace lumexo::host
