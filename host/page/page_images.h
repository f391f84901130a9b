#pragma once
// The images of one shown document, by absolute URL: each is loaded once through the
// browser's own loading (res:, file:, http:), decoded by Qt's image readers, and kept while
// the document is shown. An animated GIF plays; every new frame asks for a repaint. An image
// whose size becomes known after the page was laid out asks for a new layout.
// User-interface thread only.

#include <QMovie>
#include <QPixmap>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "host/engine/url_loader.h"

class QBuffer;

namespace lumexo::host {

class PageImages {
  public:
    enum class Change { kFrame, kSize };
    using ChangeCallback = std::function<void(Change change)>;

    PageImages(LoadContext loading, ChangeCallback onChange);
    ~PageImages();
    PageImages(const PageImages&) = delete;
    PageImages& operator=(const PageImages&) = delete;

    // Starts loading `url` unless it is known already.
    void Request(const QString& url);
    // The current picture, null while loading or when the image could not be read.
    QPixmap Picture(const QString& url) const;
    // The natural size; empty while unknown.
    QSize Size(const QString& url) const;
    // Whether every requested image has answered (read or failed).
    bool AllAnswered() const;

  private:
    struct Entry {
        std::unique_ptr<UrlLoaderI> load;
        std::unique_ptr<QBuffer> bytes;
        std::unique_ptr<QMovie> movie;  // set when the image has more than one frame
        QPixmap still;
        bool answered = false;
    };
    void OnLoaded(const QString& url, LoadResult result);

    LoadContext m_loading;
    ChangeCallback m_onChange;
    std::map<QString, Entry> m_entries;
};

}  // namespace lumexo::host
