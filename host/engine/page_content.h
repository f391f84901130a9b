#pragma once
// What the browser shows for loaded bytes: HTML as text in its character set, plain text as
// preformatted text, an image as a page holding it, and a simple page for a failed load.

#include <string>

#include "host/engine/url_loader.h"

namespace lumexo::host {

// The HTML of the page for `result` (a successful load). The character set is the one the
// server named, else a "charset" of the page's meta elements, else UTF-8 when the bytes are
// valid UTF-8, else Windows-1252.
std::u16string PageHtmlOf(const LoadResult& result);

// Whether the bytes are a file to download rather than something the browser shows: an
// application type other than the markup and script ones.
bool IsDownload(const LoadResult& result);

// The page shown when `url` cannot be loaded, telling why.
std::u16string ErrorPageHtml(std::u16string_view url, std::u16string_view reason);

// Text escaped for HTML content and attribute values.
std::u16string EscapeHtml(std::u16string_view text);

}  // namespace lumexo::host
