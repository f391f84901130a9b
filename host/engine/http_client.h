#pragma once
// HTTP and HTTPS for the browser, through the Internet library: one session per browser
// process with the profile's proxy settings (re-read when they change), the profile's cookie
// store and URL cache. The zone's cookie policies decide which cookies are sent and kept:
// requests go out without the library's own cookie handling, and the browser sends and stores
// cookies itself, by policy. Redirects are followed here for the same reason (at most 10).
//
// The library calls back on its I/O thread; every step of a request continues on the
// user-interface thread, where the loader lives.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "host/engine/url_loader.h"
#include "platform/url/inet_types.h"

namespace lumexo::host {

class HttpLoader;

class HttpClient {
  public:
    HttpClient();
    // Closes the session; loaders still alive answer nothing more.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    std::unique_ptr<UrlLoaderI> Get(const std::u16string& url, LoadCallback callback);

  private:
    friend class HttpLoader;
    // What the I/O thread's callback reaches: a table of loaders by context value, read and
    // changed on the user-interface thread only (the callback only posts).
    struct Shared {
        std::map<DWORD_PTR, HttpLoader*> loaders;
    };

    HINTERNET Session();
    DWORD_PTR Register(HttpLoader* loader);
    void Unregister(DWORD_PTR context);

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    HINTERNET m_session = kNullHInternet;
    DWORD_PTR m_nextContext = 1;
};

}  // namespace lumexo::host
