#pragma once
// The asynchronous HTTP client of the Internet library, on libcurl.
//
// A session (InternetOpen) owns an I/O thread that drives all its transfers. Connections
// (InternetConnect) name a server; requests (HttpOpenRequest) are sent with HttpSendRequestEx
// and HttpEndRequest, which always complete later: the session's status callback receives
// INTERNET_STATUS_REQUEST_COMPLETE (100) with the request's context value and an
// INTERNET_ASYNC_RESULT, on the session's I/O thread. InternetQueryDataAvailable and
// InternetReadFile answer at once when data, the end of the body or an error is known, and
// otherwise fail with ERROR_IO_PENDING and complete later the same way; a pending read fills
// no buffer: its completion tells how many bytes can now be read (dwError) and the caller reads
// again. At the end of the body both answer true with 0 bytes.
//
// The receive timeout (INTERNET_OPTION_RECEIVE_TIMEOUT, default 30 s) limits how long an
// operation may stay pending without anything arriving; when it passes, the operation fails
// with ERROR_INTERNET_TIMEOUT (12002) and the transfer ends. Setting it to 0 fails the pending
// operation at once.
//
// Requests send the cookies of the profile's cookie store and store the cookies of every
// response (redirects included); a 200 answer to a GET is kept in the URL cache under the URL
// it came from. Redirects (301, 302, 303, 307, 308) are followed unless the request has
// INTERNET_FLAG_NO_AUTO_REDIRECT; then the 3xx response and its Location are the answer.
//
// Handles may be closed at any time from any thread, also while an operation is pending or a
// callback runs: no callback is delivered for a request after its handle was closed, except one
// that was already being delivered. Closing a handle closes the handles below it. Closing the
// session joins its I/O thread (when closed from its own callback, the thread is joined later).
//
// Every function that fails sets GetLastError().

#include <functional>
#include <string_view>

#include "platform/url/inet_types.h"

namespace lumexo {

using INTERNET_STATUS_CALLBACK = std::function<
    void(HINTERNET handle, DWORD_PTR context, DWORD status, const void* info, DWORD infoLength)>;

// Access types: INTERNET_OPEN_TYPE_PRECONFIG (the profile's ProxyEnable, ProxyServer and
// ProxyOverride, re-read on INTERNET_OPTION_REFRESH and _SETTINGS_CHANGED),
// INTERNET_OPEN_TYPE_DIRECT, or INTERNET_OPEN_TYPE_PROXY with `proxy` ("host:port" or
// "http=host:port;...") and an optional bypass list.
HINTERNET InternetOpen(std::u16string_view agent,
                       DWORD accessType,
                       std::u16string_view proxy,
                       std::u16string_view proxyBypass,
                       DWORD flags);

// Installs the status callback of a session (an empty function removes it).
[[nodiscard]] bool InternetSetStatusCallback(HINTERNET session, INTERNET_STATUS_CALLBACK callback);

// A connection to `serverName`, which may carry its own port ("host:port"); otherwise `port`,
// where INTERNET_INVALID_PORT_NUMBER means 80. Only INTERNET_SERVICE_HTTP is offered; user
// names and passwords are not.
HINTERNET InternetConnect(HINTERNET session,
                          std::u16string_view serverName,
                          INTERNET_PORT port,
                          std::u16string_view userName,
                          std::u16string_view password,
                          DWORD service,
                          DWORD flags,
                          DWORD_PTR context);

// A request: the verb ("GET" when empty), the object name (escaped path and query), the
// version ("HTTP/1.0", or "HTTP/1.1" when empty), the referrer, and the flags
// INTERNET_FLAG_SECURE, _NO_AUTO_REDIRECT, _NO_COOKIES, _NO_CACHE_WRITE (_RELOAD and
// _NEED_FILE are accepted: every request goes to the network, and bodies are kept in a file).
HINTERNET HttpOpenRequest(HINTERNET connection,
                          std::u16string_view verb,
                          std::u16string_view objectName,
                          std::u16string_view version,
                          std::u16string_view referrer,
                          DWORD flags,
                          DWORD_PTR context);

// Adds "Name: value" lines (CRLF separated). With HTTP_ADDREQ_FLAG_REPLACE an existing header
// of the name is replaced (or removed by an empty value); with _ADD as well it is added when
// missing. Before the request is sent.
[[nodiscard]] bool HttpAddRequestHeaders(HINTERNET request,
                                         std::u16string_view headers,
                                         DWORD modifiers);

struct INTERNET_BUFFERS {
    DWORD dwBufferTotal = 0;  // the length of the body that InternetWriteFile will give
};

// Starts the request; fails with ERROR_IO_PENDING and completes once the request is on its way
// (or with the connection's error).
[[nodiscard]] bool HttpSendRequestEx(HINTERNET request,
                                     const INTERNET_BUFFERS* buffersIn,
                                     DWORD flags,
                                     DWORD_PTR context);
[[nodiscard]] bool InternetWriteFile(HINTERNET request,
                                     const void* buffer,
                                     DWORD size,
                                     DWORD* written);
// Ends the send phase; fails with ERROR_IO_PENDING and completes when the response head has
// arrived (status and headers can then be queried).
[[nodiscard]] bool HttpEndRequest(HINTERNET request, DWORD flags, DWORD_PTR context);

[[nodiscard]] bool InternetQueryDataAvailable(HINTERNET request,
                                              DWORD* bytesAvailable,
                                              DWORD flags,
                                              DWORD_PTR context);
[[nodiscard]] bool InternetReadFile(HINTERNET request,
                                    void* buffer,
                                    DWORD bytesToRead,
                                    DWORD* bytesRead);

// Status code, status text, raw headers, Content-Length, Content-Type, Location, Set-Cookie:
// as UTF-16 text with its terminator (`*length` in bytes; on success the length without the
// terminator), or with HTTP_QUERY_FLAG_NUMBER as a DWORD. ERROR_INSUFFICIENT_BUFFER sets the
// bytes needed; ERROR_HTTP_HEADER_NOT_FOUND when absent. `index` picks among repeated headers.
[[nodiscard]] bool HttpQueryInfo(HINTERNET request,
                                 DWORD infoLevel,
                                 void* buffer,
                                 DWORD* length,
                                 DWORD* index = nullptr);

// INTERNET_OPTION_RECEIVE_TIMEOUT (a DWORD of milliseconds) on a request, or on a session or
// connection for its later requests; INTERNET_OPTION_CONTEXT_VALUE (a DWORD_PTR). With a null
// handle, INTERNET_OPTION_REFRESH, _SETTINGS_CHANGED and _END_BROWSER_SESSION are the settings
// notifications (proxy_settings.h).
[[nodiscard]] bool InternetSetOption(HINTERNET handle,
                                     DWORD option,
                                     const void* buffer,
                                     DWORD length);

// This library's own query option: on a request, the tick (GetTickCount64, a 64-bit unsigned
// value) at which its last body bytes arrived from the connection, 0 before any. Unlike the
// moment a reader takes them, it does not depend on how often the reader looks.
inline constexpr DWORD INTERNET_OPTION_LAST_BODY_TICK = 0x10001;

// Answers INTERNET_OPTION_LAST_BODY_TICK of a request into `buffer` (`*length` bytes, set to
// the size written or needed). ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_HANDLE, and
// ERROR_INTERNET_INVALID_OPTION for any other option or handle kind.
[[nodiscard]] bool InternetQueryOption(HINTERNET handle, DWORD option, void* buffer, DWORD* length);

[[nodiscard]] bool InternetCloseHandle(HINTERNET handle);
// InternetCloseHandle where nothing can act on a failure (teardown, destructors): a failure,
// which means the handle was not open, is written to the trace log naming `owner`.
void CloseInternetHandle(HINTERNET handle, std::u16string_view owner);

}  // namespace lumexo
