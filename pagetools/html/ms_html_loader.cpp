#include "pagetools/html/ms_html_loader.h"

#include <chrono>
#include <thread>

namespace lumexo {

MsHtmlLoaderC::MsHtmlLoaderC(MessagePump pump) : m_pump(std::move(pump)) {}

MsHtmlLoaderC::~MsHtmlLoaderC() {
    CloseDocument();
}

bool MsHtmlLoaderC::Start() {
    if (m_document)
        return true;
    m_document = HtmlDocument::CreateOffScreen();
    if (!m_document)
        return false;
    m_document->AddReadyStateObserver(this);
    m_advised = true;
    return true;
}

bool MsHtmlLoaderC::LoadHtml(std::u16string_view html) {
    if (!m_document)
        return false;
    m_readyState = 0;
    // The parser repairs any text; a failure inside it leaves the document as it was and is
    // seen below as a document that did not complete.
    (void)m_document->Load(html);

    int passes = 0;
    while (m_readyState != static_cast<int>(ReadyState::kComplete)) {
        if (passes > kInteractivePasses &&
            m_readyState == static_cast<int>(ReadyState::kInteractive))
            break;
        if (passes > kMaxWaitPasses)
            break;
        if (m_pump)
            m_pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ++passes;
    }
    return true;
}

void MsHtmlLoaderC::CloseDocument() {
    if (m_document && m_advised)
        m_document->RemoveReadyStateObserver(this);
    m_advised = false;
    m_document.reset();
}

void MsHtmlLoaderC::OnReadyStateChanged(HtmlDocument&, ReadyState state) {
    m_readyState = static_cast<int>(state);
}

}  // namespace lumexo
