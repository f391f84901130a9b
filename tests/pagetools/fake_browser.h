#pragma once
// A small honest stand-in for a browser window until the browser itself exists: it shows a
// live document parsed from HTML at a URL, and hands its frames' browsers to the document as
// frame hosts, the way the browser attaches the browsers of frames.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/html/document_host.h"
#include "platform/html/html_document.h"

namespace lumexo {

class FakeBrowser final : public DocumentHostI {
  public:
    // A browser with nothing loaded.
    FakeBrowser() = default;
    FakeBrowser(std::u16string_view url, std::u16string_view html)
        : m_document(HtmlDocument::CreateLive(url)) {
        m_loaded = m_document->Load(html);
    }
    ~FakeBrowser() override {
        if (m_document) {
            for (auto& frame : m_frames)
                m_document->RemoveFrameHost(frame.get());
        }
    }

    HtmlDocument* GetDocument() override { return m_document.get(); }
    bool Loaded() const { return m_loaded; }

    FakeBrowser& AddFrame(std::u16string_view url, std::u16string_view html) {
        m_frames.push_back(std::make_unique<FakeBrowser>(url, html));
        m_document->AddFrameHost(m_frames.back().get());
        return *m_frames.back();
    }
    FakeBrowser& AddEmptyFrame() {
        m_frames.push_back(std::make_unique<FakeBrowser>());
        m_document->AddFrameHost(m_frames.back().get());
        return *m_frames.back();
    }

  private:
    std::unique_ptr<HtmlDocument> m_document;
    std::vector<std::unique_ptr<FakeBrowser>> m_frames;
    bool m_loaded = false;
};

}  // namespace lumexo
