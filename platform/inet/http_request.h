#pragma once
// One HTTP request of the asynchronous client: its state shared between the caller's threads
// (the API functions) and the session's I/O thread (libcurl callbacks), guarded by m_mutex.
//
// The caller's side never waits for the I/O thread: it changes the state, asks the session to
// act and returns. Pending operations (send, end, data query, read) are completed by the I/O
// thread, which reports INTERNET_STATUS_REQUEST_COMPLETE through the session's callback
// without holding any lock of the library.

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/inet/byte_queue.h"
#include "platform/inet/internet_handle_table.h"
#include "platform/system/scoped_fd.h"

namespace lumexo::inet {

class Session;
class UrlCache;

// A completion to report: status 100 with this result for the request's context.
struct Completion {
    std::shared_ptr<class Request> request;
    INTERNET_ASYNC_RESULT result;
};

class Request final : public InternetObject, public std::enable_shared_from_this<Request> {
  public:
    struct Target {
        std::u16string verb;  // "GET", "HEAD", "POST", ...
        bool http10 = false;
        bool secure = false;
        std::u16string host;  // host name, no port
        INTERNET_PORT port = 0;
        std::u16string path;  // object name with a leading "/"
        std::u16string referrer;
        DWORD flags = 0;
    };

    Request(std::shared_ptr<Session> session,
            Target target,
            DWORD receiveTimeoutMs,
            DWORD_PTR context);
    ~Request() override;

    // Caller side (any thread). Each returns a Win32 result: true, or false with the error.
    bool AddHeaders(std::u16string_view headers, DWORD modifiers, LSTATUS* error);
    bool Send(DWORD bodyTotal, LSTATUS* error);
    bool WriteBody(const void* data, DWORD size, DWORD* written, LSTATUS* error);
    bool End(LSTATUS* error);
    bool QueryDataAvailable(DWORD* available, LSTATUS* error);
    bool Read(void* buffer, DWORD toRead, DWORD* read, LSTATUS* error);
    bool QueryInfo(DWORD level, void* buffer, DWORD* length, DWORD* index, LSTATUS* error);
    void SetReceiveTimeout(DWORD ms);
    // The tick (GetTickCount64) at which the last body bytes came off the connection; 0 before
    // any. A reader that takes the bytes later still learns when the transfer really ended.
    std::uint64_t LastBodyTick() const;

    void OnClose() override;

    // I/O thread side ------------------------------------------------------------------------
    // Creates the transfer for the current URL and adds it to `multi`; false (error recorded)
    // when it cannot.
    bool Attach(CURLM* multi);
    // Removes the transfer from `multi`, if any.
    void Detach(CURLM* multi);
    // The transfer ended with `result`; starts the next hop of a redirect or records the end.
    void Finish(CURLM* multi, CURLcode result);
    // Completes a pending operation whose condition holds, or fails it when its receive
    // timeout has passed; lowers `waitMs` to the time left otherwise. Returns whether the
    // transfer must be dropped (timed out).
    bool Evaluate(std::uint64_t nowMs, std::vector<Completion>& completions, long* waitMs);
    // Resumes a transfer paused because the caller had not read enough.
    void ResumeIfWanted();

  private:
    enum class Pending { kNone, kSend, kEnd, kData };
    enum class Phase { kOpened, kStarted };
    // What becomes of the cached copy of the body: handed to the cache as the URL's entry, or
    // dropped with its file.
    enum class CacheCopy { kDiscard, kCommit };

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnUpload(char* data, std::size_t size, std::size_t count, void* self);
    static int OnPrereq(void* self, char*, char*, int, int);

    void EndOfHeaderBlock();  // under m_mutex
    // The length of the body the final head announces, when it marks the body's end.
    std::optional<std::uint64_t> AnnouncedBodyLength() const;  // under m_mutex
    void OpenCacheFile();                                      // under m_mutex
    void CloseCacheFile(CacheCopy copy);  // under m_mutex; the store work is handed over
    void WriteCacheFile(const char* data, std::size_t size);  // under m_mutex
    void CommitCacheIfWhole();                                // under m_mutex
    bool OpenCacheBodyFile();                                 // under m_mutex
    void Fail(LSTATUS error);                                 // under m_mutex
    // Whether every byte of the body has arrived: the transfer ended, or the announced
    // length came in (under m_mutex).
    bool BodyArrived() const;
    // Notes that the bytes offered to OnBody are held back (the transfer pauses) and when
    // they arrived (under m_mutex).
    void HoldBack();
    std::u16string CurrentUrl() const;  // under m_mutex
    std::uint64_t Now() const;

    const std::shared_ptr<Session> m_session;

    mutable std::mutex m_mutex;
    Target m_target;
    std::u16string m_url;      // the URL of the current hop
    std::u16string m_urlPath;  // its path, without query and fragment (from Attach on)
    std::vector<std::pair<std::string, std::string>> m_headers;  // added by the caller
    DWORD m_receiveTimeoutMs;
    Phase m_phase = Phase::kOpened;
    Pending m_pending = Pending::kNone;
    std::uint64_t m_pendingSinceMs = 0;
    std::uint64_t m_lastActivityMs = 0;
    bool m_sendDone = false;
    bool m_endCalled = false;  // headers are answered only after HttpEndRequest
    bool m_headersDone = false;
    bool m_transferDone = false;
    LSTATUS m_error = 0;

    // Request body (InternetWriteFile).
    DWORD m_bodyTotal = 0;
    std::string m_body;
    std::size_t m_bodySent = 0;
    bool m_uploadPaused = false;

    // Response of the current hop.
    int m_status = 0;
    std::string m_statusText;
    std::string m_rawBlock;    // the head being received
    std::string m_rawHeaders;  // the head of the final response, lines ended by CRLF
    std::vector<std::pair<std::string, std::string>> m_responseHeaders;
    std::u16string m_redirectTo;  // set when the current hop is a redirect being followed
    int m_redirects = 0;

    // Body bytes received and not yet read.
    ByteQueue m_queue;
    // The body's announced length, when it tells where the body ends (no chunked coding, a
    // response that has a body), and the body bytes received so far: once they meet, a
    // reader that empties the queue has the whole body, even before the transfer is wound up.
    std::optional<std::uint64_t> m_bodyLength;
    std::uint64_t m_bodyReceived = 0;
    std::uint64_t m_lastBodyTick = 0;
    // When the bytes curl holds for a paused transfer came off the connection; 0 when none
    // are held.
    std::uint64_t m_heldSince = 0;
    bool m_paused = false;
    bool m_wantResume = false;

    // The body as it goes into the URL cache (while m_caching): the cache it is recorded in,
    // the bytes received so far, and where they are. A small body stays in memory and the
    // cache writer makes its file, so the I/O thread does no file work for it; one that grows
    // past kCacheBodyInMemory goes to a file of its own, from its exclusive create on.
    bool m_caching = false;
    std::shared_ptr<UrlCache> m_cache;
    std::u16string m_cacheExtension;
    std::string m_cacheBody;
    std::string m_cacheFile;
    ScopedFd m_cacheFd;
    std::uint64_t m_cacheBytes = 0;

    // I/O thread only.
    CURL* m_easy = nullptr;
    curl_slist* m_headerList = nullptr;
};

}  // namespace lumexo::inet
