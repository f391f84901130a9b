#pragma once
// Loading the bytes behind a URL for the browser: one loader per request, by scheme (about,
// file, res, http and https). A loader answers once, on the user-interface thread, and never
// from inside StartLoad; destroying it cancels it, after which it never answers.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace lumexo::host {

class HttpClient;

// The most bytes of one answer the browser takes in: 8 MiB. What lies past them is not read (the
// transfer is dropped there), so that a page without end neither fills memory nor holds the
// user-interface thread in its parse and layout for long; the page shows what came with a
// notice that it was cut.
inline constexpr std::size_t kMostBodyBytes = 8 * 1024 * 1024;

struct LoadResult {
    bool ok = false;
    bool truncated = false;   // the body was cut at kMostBodyBytes
    std::u16string url;       // where the bytes came from (after redirects)
    std::string contentType;  // "text/html", "image/gif", ... lower case, without parameters
    std::string charset;      // from the Content-Type, lower case; empty when not given
    std::string body;
    std::u16string error;  // why it failed, for the error page
};

using LoadCallback = std::function<void(LoadResult result)>;

class UrlLoaderI {
  public:
    virtual ~UrlLoaderI() = default;
};

// What loaders share: the HTTP client of the browser process (null: http URLs fail).
struct LoadContext {
    HttpClient* http = nullptr;
};

// Starts loading `url` (absolute). Null only when `callback` is empty.
std::unique_ptr<UrlLoaderI> StartLoad(const std::u16string& url,
                                      const LoadContext& context,
                                      LoadCallback callback);

// The content type of a file or resource name by its extension; "" when unknown.
std::string ContentTypeOfName(std::u16string_view name);

}  // namespace lumexo::host
