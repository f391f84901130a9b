#pragma once
// The page reader's off-screen document: loads an HTML string into a document that never
// shows, runs no script and fetches nothing, and waits until it has finished loading.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/html/html_document.h"

namespace lumexo {

class MsHtmlLoaderI {
  public:
    virtual ~MsHtmlLoaderI() = default;
    // Replaces the document's content by `html` and waits for it to load (see
    // MsHtmlLoaderC). False when there is no document to load into.
    [[nodiscard]] virtual bool LoadHtml(std::u16string_view html) = 0;
    // The document, owned by the loader; null before start-up and after CloseDocument.
    virtual HtmlDocument* GetDocument() = 0;
    // Stops listening to the document and releases it.
    virtual void CloseDocument() = 0;
};

class MsHtmlLoaderC final : public MsHtmlLoaderI, private ReadyStateObserverI {
  public:
    // Dispatches the waiting messages of the calling thread; called while a load is waited
    // for, so that the window stays responsive. May be empty.
    using MessagePump = std::function<void()>;

    explicit MsHtmlLoaderC(MessagePump pump = {});
    ~MsHtmlLoaderC() override;

    // Start-up: creates the off-screen document and listens to its ready state. False when
    // it cannot (then the loader stays without a document).
    [[nodiscard]] bool Start();

    // Waits while the stored ready state is not complete: dispatch the thread's messages,
    // sleep 10 ms, count the pass. After more than 101 passes an interactive document is
    // taken as it is; a document stuck in an earlier state is given up after kMaxWaitPasses.
    // The result tells only whether the text could be handed to the document.
    [[nodiscard]] bool LoadHtml(std::u16string_view html) override;
    HtmlDocument* GetDocument() override { return m_document.get(); }
    void CloseDocument() override;

    // The last ready state the document reported; 0 before loading.
    int LastReadyState() const { return m_readyState; }

    static constexpr int kInteractivePasses = 101;
    static constexpr int kMaxWaitPasses = 500;

  private:
    void OnReadyStateChanged(HtmlDocument& document, ReadyState state) override;

    MessagePump m_pump;
    std::unique_ptr<HtmlDocument> m_document;
    bool m_advised = false;
    int m_readyState = 0;
};

}  // namespace lumexo
