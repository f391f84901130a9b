#include "host/page/page_images.h"

#include <QBuffer>
#include <QImageReader>

#include "platform/base/text.h"

namespace lumexo::host {

PageImages::PageImages(LoadContext loading, ChangeCallback onChange)
    : m_loading(loading), m_onChange(std::move(onChange)) {}

PageImages::~PageImages() = default;

void PageImages::Request(const QString& url) {
    if (url.isEmpty() || m_entries.count(url))
        return;
    Entry& entry = m_entries[url];
    // The loader answers on a later turn of the message loop, never from inside StartLoad.
    entry.load = StartLoad(url.toStdU16String(), m_loading,
                           [this, url](LoadResult result) { OnLoaded(url, std::move(result)); });
    if (!entry.load)
        entry.answered = true;
}

void PageImages::OnLoaded(const QString& url, LoadResult result) {
    auto it = m_entries.find(url);
    if (it == m_entries.end())
        return;
    Entry& entry = it->second;
    entry.answered = true;
    if (!result.ok || result.body.empty()) {
        m_onChange(Change::kSize);
        return;
    }
    entry.bytes = std::make_unique<QBuffer>();
    entry.bytes->setData(result.body.data(), static_cast<qsizetype>(result.body.size()));
    entry.bytes->open(QIODevice::ReadOnly);
    QImageReader reader(entry.bytes.get());
    const bool animated = reader.supportsAnimation() && reader.imageCount() > 1;
    entry.still = QPixmap::fromImage(reader.read());
    if (animated) {
        entry.bytes->seek(0);
        entry.movie = std::make_unique<QMovie>(entry.bytes.get());
        entry.movie->setCacheMode(QMovie::CacheAll);
        QObject::connect(entry.movie.get(), &QMovie::frameChanged, entry.movie.get(),
                         [this](int) { m_onChange(Change::kFrame); });
        entry.movie->start();
    }
    m_onChange(Change::kSize);
}

QPixmap PageImages::Picture(const QString& url) const {
    auto it = m_entries.find(url);
    if (it == m_entries.end())
        return {};
    if (it->second.movie && it->second.movie->isValid())
        return it->second.movie->currentPixmap();
    return it->second.still;
}

QSize PageImages::Size(const QString& url) const {
    auto it = m_entries.find(url);
    return it == m_entries.end() ? QSize() : it->second.still.size();
}

bool PageImages::AllAnswered() const {
    for (const auto& [url, entry] : m_entries) {
        if (!entry.answered)
            return false;
    }
    return true;
}

}  // namespace lumexo::host
