#pragma once
// Anything that shows a document: a browser window, or the browser of a frame inside a page.
// The page reader works over this interface, so it reads the live page of the browser and the
// pages of its frames the same way.

namespace lumexo {

class HtmlDocument;

class DocumentHostI {
  public:
    virtual ~DocumentHostI() = default;
    // The document shown now, or null when there is none (nothing loaded, not HTML).
    virtual HtmlDocument* GetDocument() = 0;
};

}  // namespace lumexo
