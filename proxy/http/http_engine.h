#pragma once
// A small asynchronous HTTP/1.0 client over the Internet library: one page at a time per
// connection, optionally through a given proxy, into a DownloadBuffer, guarded by timeouts of
// its own (a proxy under test may accept a connection and then deliver nothing).
//
// Threads: the caller's thread opens, sends, runs the monitor and closes; the library calls
// back on its own threads; each request has a reader thread; CutRequestShort may come from any
// thread. Every access to a request from those threads goes through the request table.

#include <cstdint>
#include <string>
#include <string_view>

#include "proxy/http/download_buffer.h"
#include "proxy/http/http_request.h"

namespace lumexo {

inline constexpr int kRequestRunning = 997;  // GetRequestStatus while the transfer runs
inline constexpr int kErrorOutOfMemory = 8;  // the size limit was reached
inline constexpr int kErrorWriteFault = 29;  // the buffer could not take the bytes

enum class FollowRedirects { kNo, kYes };
enum class HeadOnly { kNo, kYes };
enum class AllowCache { kNo, kYes };

// A connection to `host` (which may name a port, "host:8080"; 80 otherwise), through `proxy`
// ("host:port") unless it is empty. Null when the session or the connection cannot be made.
HttpConnection* OpenConnection(std::u16string_view host, std::u16string_view proxy);

// Starts a request on the connection; its id, or 0 on failure.
int SendRequest(HttpConnection* connection,
                std::u16string_view path,
                std::optional<std::u16string_view> body,
                int timeoutMs,
                std::optional<std::u16string_view> referer,
                int sizeLimit,
                AllowCache allowCache,
                FollowRedirects followRedirects,
                HeadOnly headOnly);

// 0 finished without error; kRequestRunning while running; else the error code.
int GetRequestStatus(const HttpConnection* connection);
// The body once the request is done, with a reference of the caller's own (it outlives the
// request when kept), else null.
RefPtr<DownloadBuffer> GetResultBuffer(const HttpConnection* connection);
// HEAD: the Content-Length; else the body size when finished, the Content-Length while
// running, 0 after an error.
int GetResultSize(const HttpConnection* connection);
int GetReceivedBytes(const HttpConnection* connection);
// When the request has finished: the tick at which its last body bytes arrived, so that a
// measurement ends with the transfer rather than with the monitor pass that noticed its end.
// 0 while it runs, without a request, or when no body bytes arrived.
std::uint64_t GetTransferEndTick(const HttpConnection* connection);

// Ends request `id` with the timeout error: a pending operation at once (its receive timeout
// drops to 0), a body that keeps coming at the reader's next step, which also stops the
// library's transfer.
void CutRequestShort(int id);
// Ends and frees the connection's current request.
void CloseRequest(HttpConnection* connection);
// Closes the request and the connection and frees the record.
void CloseConnection(HttpConnection* connection);

// The User-Agent line for an OS version class.
std::u16string_view UserAgentHeader(int osVersionClass);

// The number of bytes the reader asks for at most in one read.
inline constexpr int kMaxReadBytes = 9999;

}  // namespace lumexo
