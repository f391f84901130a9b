#include "platform/inet/http_request.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/text.h"
#include "platform/base/ticks.h"
#include "platform/base/trace_log.h"
#include "platform/base/write_all.h"
#include "platform/inet/cache_writer.h"
#include "platform/inet/cookie_store.h"
#include "platform/inet/http_session.h"
#include "platform/inet/url_cache.h"
#include "platform/url/url_combine.h"
#include "platform/url/url_crack.h"
#include "platform/url/url_escape.h"

namespace lumexo::inet {
namespace {

// Bytes curl receives per read of the socket and hands to the body callback at once: large
// reads, so that a fast connection fills the queue faster than the reader empties it.
constexpr long kReceiveBufferBytes = 512 * 1024;
// The receive queue pauses the transfer above this many unread bytes, and resumes it once the
// reader has taken it below the second mark. The resume comes as soon as the reader has taken
// two socket reads' worth, so the rest of the body arrives while the reader is still busy with
// the queue rather than after it has emptied it (a reader that finds the queue empty waits a
// round): the I/O thread needs a wake-up and then refills at about half the reader's pace, so
// the later the resume, the likelier the reader runs dry before the last bytes are in. The gap
// between the marks keeps a reader slower than the connection from pausing and resuming the
// transfer for every read.
constexpr std::size_t kQueueHighWater = 8 * 1024 * 1024;
constexpr std::size_t kQueueResumeMark =
    kQueueHighWater - 2 * static_cast<std::size_t>(kReceiveBufferBytes);
// Bodies larger than this are not kept in the URL cache (as a cache with a size quota would
// not keep them): a large download is then written to disk once, by its reader.
constexpr std::uint64_t kMaxCachedBody = 4 * 1024 * 1024;
constexpr int kMaxRedirects = 10;

LSTATUS ErrorOfCurl(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
            return ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_INTERNET_TIMEOUT;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
            return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return ERROR_INTERNET_CONNECTION_ABORTED;
        default:
            return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// Header names and values lose the blanks around them and a line's CRLF.
constexpr std::string_view kHeaderBlanks = " \t\r\n";

// Header bytes are 8-bit text; each byte is one code unit.
std::u16string Latin1ToUtf16(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    std::transform(bytes.begin(), bytes.end(), text.begin(), [](char byte) {
        return static_cast<char16_t>(static_cast<unsigned char>(byte));
    });
    return text;
}

std::string Utf16ToLatin1(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (char16_t c : text)
        bytes += c < 0x100 ? static_cast<char>(c) : '?';
    return bytes;
}

// Requests and their redirects speak http and https only: a redirect to any other scheme
// (gopher, dict, file ...) would let a server make the library talk to local services or read
// local files.
bool IsWebScheme(std::u16string_view url) {
    std::optional<CrackedUrl> cracked = CrackUrl(url);
    return cracked &&
           (cracked->scheme == INTERNET_SCHEME_HTTP || cracked->scheme == INTERNET_SCHEME_HTTPS);
}

// A length of decimal digits only; nothing when it has anything else or does not fit.
std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// Bodies up to this size are kept in memory until the transfer ends (see m_caching).
constexpr std::size_t kCacheBodyInMemory = 64 * 1024;

// `path` is the URL's path, without query and fragment.
std::u16string ExtensionForCache(std::u16string_view path, std::string_view contentType) {
    std::size_t slash = path.rfind(u'/');
    std::size_t dot = path.rfind(u'.');
    if (dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash) &&
        path.size() - dot - 1 <= 8)
        return std::u16string(path.substr(dot + 1));
    std::string type(contentType.substr(0, contentType.find(';')));
    if (type == "text/html")
        return u"htm";
    if (type == "text/plain")
        return u"txt";
    if (type == "image/gif")
        return u"gif";
    if (type == "image/png")
        return u"png";
    if (type == "image/jpeg")
        return u"jpg";
    return u"";
}

}  // namespace

Request::Request(std::shared_ptr<Session> session,
                 Target target,
                 DWORD receiveTimeoutMs,
                 DWORD_PTR context)
    : InternetObject(Kind::kRequest, context),
      m_session(std::move(session)),
      m_target(std::move(target)),
      m_receiveTimeoutMs(receiveTimeoutMs) {
    const bool defaultPort = m_target.port == (m_target.secure ? INTERNET_DEFAULT_HTTPS_PORT
                                                               : INTERNET_DEFAULT_HTTP_PORT);
    m_url = (m_target.secure ? u"https://" : u"http://") + m_target.host +
            (defaultPort ? u"" : u":" + U16(std::to_string(m_target.port))) + m_target.path;
}

Request::~Request() {
    CloseCacheFile(CacheCopy::kDiscard);
}

std::uint64_t Request::Now() const {
    return GetTickCount64();
}

bool Request::BodyArrived() const {
    return m_transferDone || (m_error == 0 && m_bodyLength && m_bodyReceived >= *m_bodyLength);
}

void Request::Fail(LSTATUS error) {
    if (m_error == 0)
        m_error = error;
    CloseCacheFile(CacheCopy::kDiscard);
}

// Caller side ---------------------------------------------------------------------------------

bool Request::AddHeaders(std::u16string_view headers, DWORD modifiers, LSTATUS* error) {
    std::lock_guard lock(m_mutex);
    std::string text = Utf16ToLatin1(headers);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (Trim(line, kHeaderBlanks).empty())
            continue;
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            *error = ERROR_HTTP_INVALID_HEADER;
            return false;
        }
        std::string name(Trim(line.substr(0, colon), kHeaderBlanks));
        std::string value(Trim(line.substr(colon + 1), kHeaderBlanks));
        auto existing = std::find_if(m_headers.begin(), m_headers.end(), [&](const auto& h) {
            return EqualsIgnoreAsciiCase(h.first, name);
        });
        if (existing != m_headers.end()) {
            if (modifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW) {
                *error = ERROR_HTTP_INVALID_HEADER;  // the original's "header exists" answer
                return false;
            }
            if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
                if (value.empty())
                    m_headers.erase(existing);
                else
                    existing->second = value;
                continue;
            }
        } else if ((modifiers & HTTP_ADDREQ_FLAG_REPLACE) && !(modifiers & HTTP_ADDREQ_FLAG_ADD)) {
            *error = ERROR_HTTP_HEADER_NOT_FOUND;
            return false;
        }
        m_headers.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

bool Request::Send(DWORD bodyTotal, LSTATUS* error) {
    {
        std::lock_guard lock(m_mutex);
        if (m_phase != Phase::kOpened) {
            *error = ERROR_INTERNET_INCORRECT_HANDLE_STATE;
            return false;
        }
        m_phase = Phase::kStarted;
        m_bodyTotal = bodyTotal;
        m_pending = Pending::kSend;
        m_pendingSinceMs = m_lastActivityMs = Now();
    }
    m_session->StartTransfer(shared_from_this());
    *error = ERROR_IO_PENDING;
    return false;
}

bool Request::WriteBody(const void* data, DWORD size, DWORD* written, LSTATUS* error) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_phase != Phase::kStarted || m_body.size() + size > m_bodyTotal) {
            *error = ERROR_INTERNET_INCORRECT_HANDLE_STATE;
            return false;
        }
        m_body.append(static_cast<const char*>(data), size);
        if (m_uploadPaused) {
            m_uploadPaused = false;
            m_wantResume = true;
            wake = true;
        }
    }
    if (written)
        *written = size;
    if (wake)
        m_session->Wake();
    return true;
}

bool Request::End(LSTATUS* error) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_phase != Phase::kStarted || m_pending != Pending::kNone) {
            *error = ERROR_INTERNET_INCORRECT_HANDLE_STATE;
            return false;
        }
        m_pending = Pending::kEnd;
        m_pendingSinceMs = Now();
        m_endCalled = true;
        // A head already in (or a failure) is answered at once. Else the I/O thread answers
        // when the head arrives, and its next look, at most kLongestWaitMs away, comes before
        // a longer receive timeout is due: only a shorter one needs the thread woken now.
        wake = m_headersDone || m_error != 0 ||
               m_receiveTimeoutMs < static_cast<DWORD>(Session::kLongestWaitMs);
    }
    if (wake)
        m_session->Wake();
    *error = ERROR_IO_PENDING;
    return false;
}

bool Request::QueryDataAvailable(DWORD* available, LSTATUS* error) {
    return Read(nullptr, 0, available, error);
}

bool Request::Read(void* buffer, DWORD toRead, DWORD* read, LSTATUS* error) {
    // A null buffer asks only how much can be read (InternetQueryDataAvailable).
    bool wake = false;
    bool answered = false;
    bool result = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_phase != Phase::kStarted || m_pending == Pending::kSend ||
            m_pending == Pending::kEnd) {
            *error = ERROR_INTERNET_INCORRECT_HANDLE_STATE;
            return false;
        }
        const std::size_t queued = m_queue.size();
        if (queued > 0) {
            DWORD count = static_cast<DWORD>(std::min<std::size_t>(queued, 0xFFFFFFFFu));
            if (buffer) {
                count = static_cast<DWORD>(
                    m_queue.Take(static_cast<char*>(buffer), std::min<DWORD>(count, toRead)));
                if (m_paused && !m_wantResume && m_queue.size() < kQueueResumeMark) {
                    m_wantResume = true;
                    wake = true;
                }
            }
            *read = count;
            answered = result = true;
        } else if (BodyArrived()) {
            *read = 0;
            answered = result = true;
        } else if (m_error != 0) {
            *read = 0;
            *error = m_error;
            answered = true;
        }
        if (answered) {
            m_pending = Pending::kNone;
        } else {
            if (m_pending != Pending::kData)
                m_pendingSinceMs = Now();
            m_pending = Pending::kData;
            *read = 0;
            *error = ERROR_IO_PENDING;
            wake = true;
        }
    }
    if (wake)
        m_session->Wake();
    return result;
}

bool Request::QueryInfo(DWORD level, void* buffer, DWORD* length, DWORD* index, LSTATUS* error) {
    std::lock_guard lock(m_mutex);
    if (!m_endCalled || !m_headersDone) {
        *error = ERROR_INTERNET_INCORRECT_HANDLE_STATE;
        return false;
    }
    if (!length) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    const DWORD info = level & ~HTTP_QUERY_MODIFIER_FLAGS_MASK;
    const DWORD wanted = index ? *index : 0;
    std::optional<std::string> value;
    auto header = [&](std::string_view name) {
        DWORD seen = 0;
        for (const auto& [key, text] : m_responseHeaders) {
            if (EqualsIgnoreAsciiCase(key, name) && seen++ == wanted)
                return std::optional<std::string>(text);
        }
        return std::optional<std::string>();
    };
    switch (info) {
        case HTTP_QUERY_STATUS_CODE:
            value = std::to_string(m_status);
            break;
        case HTTP_QUERY_STATUS_TEXT:
            value = m_statusText;
            break;
        case HTTP_QUERY_RAW_HEADERS_CRLF:
            value = m_rawHeaders;
            break;
        case HTTP_QUERY_CONTENT_LENGTH:
            value = header("Content-Length");
            break;
        case HTTP_QUERY_CONTENT_TYPE:
            value = header("Content-Type");
            break;
        case HTTP_QUERY_LOCATION:
            value = header("Location");
            break;
        case HTTP_QUERY_SET_COOKIE:
            value = header("Set-Cookie");
            break;
        default:
            *error = ERROR_INTERNET_INVALID_OPTION;
            return false;
    }
    if (!value) {
        *error = ERROR_HTTP_HEADER_NOT_FOUND;
        return false;
    }
    if (level & HTTP_QUERY_FLAG_NUMBER) {
        if (!buffer || *length < sizeof(DWORD)) {
            *length = sizeof(DWORD);
            *error = ERROR_INSUFFICIENT_BUFFER;
            return false;
        }
        DWORD number = static_cast<DWORD>(std::strtoul(value->c_str(), nullptr, 10));
        std::memcpy(buffer, &number, sizeof number);
        *length = sizeof number;
    } else {
        std::u16string text = Latin1ToUtf16(*value);
        const DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
        if (!buffer || *length < needed) {
            *length = needed;
            *error = ERROR_INSUFFICIENT_BUFFER;
            return false;
        }
        std::memcpy(buffer, text.c_str(), needed);
        *length = needed - sizeof(char16_t);
    }
    if (index)
        ++*index;
    return true;
}

void Request::SetReceiveTimeout(DWORD ms) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        // Only a pending operation's deadline that comes nearer needs the I/O thread to look
        // at once; a later one is seen at the thread's next look, and an operation begun later
        // takes the new timeout from the start. Callers set the timeout of every request
        // before sending it, when a wake would give the thread a round with nothing to do.
        wake = m_pending != Pending::kNone && ms < m_receiveTimeoutMs;
        m_receiveTimeoutMs = ms;
    }
    if (wake)
        m_session->Wake();
}

std::uint64_t Request::LastBodyTick() const {
    std::lock_guard lock(m_mutex);
    return m_lastBodyTick;
}

void Request::OnClose() {
    bool ended = false;
    {
        std::lock_guard lock(m_mutex);
        ended = m_transferDone;
    }
    // A finished transfer holds no connection: nothing is waiting on the I/O thread for it.
    m_session->StopTransfer(shared_from_this(), !ended);
}

// I/O thread side ------------------------------------------------------------------------------

std::u16string Request::CurrentUrl() const {
    return m_url;
}

bool Request::Attach(CURLM* multi) {
    std::optional<std::u16string> proxy;
    std::optional<std::u16string> cookies;
    {
        std::lock_guard lock(m_mutex);
        if (m_error != 0)
            return false;
    }
    // Looked up before taking the request lock: both may wait on other locks.
    std::u16string url;
    {
        std::lock_guard lock(m_mutex);
        url = m_url;
    }
    std::optional<CrackedUrl> cracked = CrackUrl(url);
    if (cracked)
        proxy = m_session->ProxyFor(cracked->schemeText, cracked->host);
    const bool sendCookies = !(m_target.flags & INTERNET_FLAG_NO_COOKIES);
    if (sendCookies) {
        if (std::unique_ptr<CookieStore> store = CookieStore::ForProfile())
            cookies = store->CookieText(url);
    }

    std::lock_guard lock(m_mutex);
    if (cracked && cracked->scheme != INTERNET_SCHEME_HTTP &&
        cracked->scheme != INTERNET_SCHEME_HTTPS) {
        Fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return false;
    }
    CURL* easy = cracked ? m_session->TakeTransfer() : nullptr;
    if (!easy) {
        Fail(cracked ? ERROR_INTERNET_INTERNAL_ERROR : ERROR_INTERNET_INVALID_URL);
        return false;
    }
    m_urlPath = std::move(cracked->path);
    const std::string wireUrl = EncodeForWire(url);
    curl_easy_setopt(easy, CURLOPT_URL, wireUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Redirects are followed here, one transfer per hop; curl itself never speaks anything
    // but http and https, whatever it is handed.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Request::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Request::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Request::OnPrereq);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     m_target.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, Utf16ToLatin1(m_session->agent()).c_str());
    // An empty proxy text makes curl connect directly and ignore proxy environment variables.
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy ? ("http://" + Utf16ToLatin1(*proxy)).c_str() : "");

    const std::string verb = Utf16ToLatin1(m_target.verb);
    if (verb == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (verb == "GET" && m_bodyTotal == 0) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_bodyTotal));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Request::OnUpload);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);
        if (verb != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.c_str());
    }

    curl_slist* list = nullptr;
    bool haveAccept = false, haveCookie = false, haveExpect = false;
    for (const auto& [name, value] : m_headers) {
        haveAccept |= EqualsIgnoreAsciiCase(name, "Accept");
        haveCookie |= EqualsIgnoreAsciiCase(name, "Cookie");
        haveExpect |= EqualsIgnoreAsciiCase(name, "Expect");
        list = curl_slist_append(list, (name + ": " + value).c_str());
    }
    if (!haveAccept)
        list = curl_slist_append(list, "Accept:");  // no header curl would add on its own
    if (!haveExpect)
        list = curl_slist_append(list, "Expect:");
    if (!m_target.referrer.empty())
        list = curl_slist_append(list, ("Referer: " + Utf16ToLatin1(m_target.referrer)).c_str());
    if (cookies && !haveCookie)
        list = curl_slist_append(list, ("Cookie: " + Utf16ToLatin1(*cookies)).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_slist_free_all(list);
        curl_easy_cleanup(easy);  // not handed out again: its state is unknown
        Fail(ERROR_INTERNET_INTERNAL_ERROR);
        return false;
    }
    m_easy = easy;
    m_headerList = list;
    return true;
}

void Request::Detach(CURLM* multi) {
    CURL* easy = nullptr;
    curl_slist* list = nullptr;
    {
        std::lock_guard lock(m_mutex);
        easy = std::exchange(m_easy, nullptr);
        list = std::exchange(m_headerList, nullptr);
        // A request closed or failed keeps no partial body; a finished one is committed by
        // Finish, and one cut off by its session is discarded when it is destroyed.
        if (closed() || m_error != 0)
            CloseCacheFile(CacheCopy::kDiscard);
    }
    if (easy) {
        // A handle the multi handle would not let go may still be in its care: freed then,
        // never handed out again.
        if (curl_multi_remove_handle(multi, easy) == CURLM_OK)
            m_session->ReturnTransfer(easy);
        else
            curl_easy_cleanup(easy);
    }
    curl_slist_free_all(list);
}

void Request::Finish(CURLM* multi, CURLcode result) {
    bool redirect = false;
    {
        std::lock_guard lock(m_mutex);
        redirect = result == CURLE_OK && !m_redirectTo.empty();
    }
    Detach(multi);
    {
        std::lock_guard lock(m_mutex);
        if (!redirect) {
            if (result != CURLE_OK) {
                Fail(ErrorOfCurl(result));
            } else if (!m_headersDone) {
                Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
            } else {
                m_transferDone = true;
                CloseCacheFile(CacheCopy::kCommit);
            }
            return;
        }
        if (++m_redirects > kMaxRedirects) {
            Fail(ERROR_HTTP_REDIRECT_FAILED);
            return;
        }
        if (m_status == 301 || m_status == 302 || m_status == 303) {
            m_target.verb = u"GET";
            m_bodyTotal = 0;
        }
        m_url = std::exchange(m_redirectTo, std::u16string());
        m_status = 0;
        m_responseHeaders.clear();
        m_rawBlock.clear();
    }
    Attach(multi);
}

bool Request::Evaluate(std::uint64_t nowMs, std::vector<Completion>& completions, long* waitMs) {
    std::lock_guard lock(m_mutex);
    if (closed() || m_pending == Pending::kNone)
        return false;
    std::optional<INTERNET_ASYNC_RESULT> result;
    switch (m_pending) {
        case Pending::kSend:
            if (m_sendDone)
                result = INTERNET_ASYNC_RESULT{1, 0};
            else if (m_error != 0)
                result = INTERNET_ASYNC_RESULT{0, static_cast<DWORD>(m_error)};
            break;
        case Pending::kEnd:
            if (m_headersDone)
                result = INTERNET_ASYNC_RESULT{1, 0};
            else if (m_error != 0)
                result = INTERNET_ASYNC_RESULT{0, static_cast<DWORD>(m_error)};
            break;
        case Pending::kData:
            if (std::size_t queued = m_queue.size(); queued > 0)
                result = INTERNET_ASYNC_RESULT{1, static_cast<DWORD>(queued)};
            else if (BodyArrived())
                result = INTERNET_ASYNC_RESULT{1, 0};
            else if (m_error != 0)
                result = INTERNET_ASYNC_RESULT{0, static_cast<DWORD>(m_error)};
            break;
        case Pending::kNone:
            break;
    }
    bool drop = false;
    if (!result) {
        const std::uint64_t since = std::max(m_lastActivityMs, m_pendingSinceMs);
        const std::uint64_t deadline = since + m_receiveTimeoutMs;
        if (nowMs >= deadline) {
            Fail(ERROR_INTERNET_TIMEOUT);
            result = INTERNET_ASYNC_RESULT{0, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT)};
            drop = m_easy != nullptr;
        } else {
            *waitMs = std::min<long>(*waitMs, static_cast<long>(deadline - nowMs));
        }
    }
    if (result) {
        m_pending = Pending::kNone;
        completions.push_back({shared_from_this(), *result});
    }
    return drop;
}

void Request::ResumeIfWanted() {
    CURL* easy = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (!m_wantResume || !m_easy)
            return;
        m_wantResume = false;
        m_paused = false;
        easy = m_easy;
    }
    // Unlocked: resuming may deliver held-back data to OnBody at once.
    curl_easy_pause(easy, CURLPAUSE_CONT);
}

std::size_t Request::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* request = static_cast<Request*>(self);
    const std::size_t bytes = size * count;
    std::string_view line = Trim(std::string_view(data, bytes), kHeaderBlanks);
    std::lock_guard lock(request->m_mutex);
    request->m_lastActivityMs = request->Now();
    if (line.starts_with("HTTP/")) {
        // A new response head (after a 1xx, or the first one).
        request->m_responseHeaders.clear();
        request->m_rawBlock.assign(line).append("\r\n");
        std::size_t space = line.find(' ');
        request->m_status = 0;
        if (space != std::string_view::npos) {
            // The three digits after the version, read as atoi reads them.
            char digits[4] = {};
            line.substr(space + 1, 3).copy(digits, 3);
            request->m_status = std::atoi(digits);
        }
        std::size_t reason = line.find(' ', space + 1);
        request->m_statusText.assign(reason == std::string_view::npos ? std::string_view()
                                                                      : line.substr(reason + 1));
    } else if (line.empty()) {
        request->EndOfHeaderBlock();
        if (request->m_error != 0)
            return 0;  // a refused redirect: the transfer ends here, its body unread
    } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        request->m_responseHeaders.emplace_back(
            std::string(Trim(line.substr(0, colon), kHeaderBlanks)),
            std::string(Trim(line.substr(colon + 1), kHeaderBlanks)));
        request->m_rawBlock.append(line).append("\r\n");
    }
    return bytes;
}

void Request::EndOfHeaderBlock() {
    if (m_status < 200)
        return;  // an interim response; the real head follows
    const bool cookiesWanted = !(m_target.flags & INTERNET_FLAG_NO_COOKIES);
    if (cookiesWanted) {
        std::unique_ptr<CookieStore> store;
        for (const auto& [name, value] : m_responseHeaders) {
            if (!EqualsIgnoreAsciiCase(name, "Set-Cookie"))
                continue;
            if (!store)
                store = CookieStore::ForProfile();
            // A cookie the rules refuse is dropped, as browsers do; the trace tells it from a
            // store that could not write.
            if (store &&
                !store->SetCookie(m_url, Latin1ToUtf16(value), CookieSource::kResponseHeader))
                Trace(u"cookie of %s not stored", m_url);
        }
    }
    const bool redirectStatus =
        m_status == 301 || m_status == 302 || m_status == 303 || m_status == 307 || m_status == 308;
    if (redirectStatus && !(m_target.flags & INTERNET_FLAG_NO_AUTO_REDIRECT)) {
        for (const auto& [name, value] : m_responseHeaders) {
            if (!EqualsIgnoreAsciiCase(name, "Location"))
                continue;
            std::u16string target;
            DWORD capacity = 0xFFFF;
            if (!InternetCombineUrl(m_url, Latin1ToUtf16(value), target, &capacity,
                                    ICU_NO_ENCODE) ||
                target.empty())
                continue;
            if (!IsWebScheme(target)) {
                Fail(ERROR_HTTP_REDIRECT_FAILED);
                return;
            }
            m_redirectTo = std::move(target);
            return;
        }
    }
    m_rawHeaders = m_rawBlock + "\r\n";
    m_bodyLength = AnnouncedBodyLength();
    m_bodyReceived = 0;
    m_headersDone = true;
    OpenCacheFile();
    CommitCacheIfWhole();  // an empty body
}

std::optional<std::uint64_t> Request::AnnouncedBodyLength() const {
    // No body follows these heads, whatever length they name.
    if (m_target.verb == u"HEAD" || m_status == 204 || m_status == 304)
        return std::nullopt;
    std::optional<std::uint64_t> length;
    for (const auto& [name, value] : m_responseHeaders) {
        if (EqualsIgnoreAsciiCase(name, "Transfer-Encoding"))
            return std::nullopt;  // the coding marks the end, not the length
        if (!EqualsIgnoreAsciiCase(name, "Content-Length"))
            continue;
        std::optional<std::uint64_t> parsed = ParseDecimal(value);
        // A length that cannot be read, or two that differ, tell nothing.
        if (!parsed || (length && *length != *parsed))
            return std::nullopt;
        length = parsed;
    }
    return length;
}

void Request::OpenCacheFile() {
    CloseCacheFile(CacheCopy::kDiscard);  // a body begun for an earlier head is not this one
    if (m_status != 200 || m_target.verb != u"GET" ||
        (m_target.flags & INTERNET_FLAG_NO_CACHE_WRITE))
        return;
    std::string contentType;
    std::optional<std::uint64_t> contentLength;
    for (const auto& [name, value] : m_responseHeaders) {
        if (EqualsIgnoreAsciiCase(name, "Content-Type"))
            contentType = value;
        else if (EqualsIgnoreAsciiCase(name, "Content-Length"))
            contentLength = std::strtoull(value.c_str(), nullptr, 10);
    }
    if (contentLength && *contentLength > kMaxCachedBody)
        return;
    std::shared_ptr<UrlCache> cache = m_session->ProfileCache();
    if (!cache)
        return;
    m_caching = true;
    m_cache = std::move(cache);
    m_cacheExtension = ExtensionForCache(m_urlPath, contentType);
    m_cacheBody.clear();
    m_cacheBytes = 0;
    // A body known to be large goes to its file from the start.
    if (contentLength && *contentLength > kCacheBodyInMemory && !OpenCacheBodyFile())
        CloseCacheFile(CacheCopy::kDiscard);
}

bool Request::OpenCacheBodyFile() {
    std::optional<UrlCache::OpenFile> file = m_cache->OpenEntryFile(m_url, m_cacheExtension);
    if (!file)
        return false;
    m_cacheFile = std::move(file->path);
    m_cacheFd = std::move(file->fd);
    return true;
}

void Request::CloseCacheFile(CacheCopy copy) {
    if (!m_caching)
        return;
    if (copy == CacheCopy::kCommit) {
        CacheWriter::Instance().Commit({.cache = std::move(m_cache),
                                        .url = m_url,
                                        .file = std::move(m_cacheFile),
                                        .fd = std::move(m_cacheFd),
                                        .type = NORMAL_CACHE_ENTRY,
                                        .headers = Latin1ToUtf16(m_rawHeaders),
                                        .extension = std::move(m_cacheExtension),
                                        .body = std::move(m_cacheBody)});
    } else if (m_cacheFd) {
        CacheWriter::Instance().Discard(std::move(m_cacheFile), std::move(m_cacheFd));
    }
    m_caching = false;
    m_cache.reset();
    m_cacheExtension.clear();
    m_cacheBody = std::string();
    m_cacheFile.clear();
    m_cacheFd.Reset();
}

void Request::CommitCacheIfWhole() {
    // A reader sees the end of a body whose announced length came in before the transfer is
    // wound up: the entry is handed over first, so a lookup after the end finds it.
    if (m_caching && BodyArrived())
        CloseCacheFile(CacheCopy::kCommit);
}

void Request::WriteCacheFile(const char* data, std::size_t size) {
    m_cacheBytes += size;
    bool failed = m_cacheBytes > kMaxCachedBody;
    if (!failed && !m_cacheFd) {
        if (m_cacheBytes <= kCacheBodyInMemory) {
            m_cacheBody.append(data, size);
            return;
        }
        // Grown past what is kept in memory: what came so far goes first into the file.
        failed = !OpenCacheBodyFile() ||
                 !WriteAll(m_cacheFd.Get(), m_cacheBody.data(), m_cacheBody.size());
        m_cacheBody = std::string();
    }
    // A cache that cannot take the body (or a body past the size kept) drops its copy; the
    // transfer goes on.
    if (failed || !WriteAll(m_cacheFd.Get(), data, size))
        CloseCacheFile(CacheCopy::kDiscard);
}

std::size_t Request::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* request = static_cast<Request*>(self);
    const std::size_t bytes = size * count;
    std::lock_guard lock(request->m_mutex);
    if (!request->m_redirectTo.empty() || request->closed())
        return bytes;  // the body of a redirect, or of a request nobody reads any more
    if (request->m_queue.size() >= kQueueHighWater) {
        request->m_paused = true;
        request->HoldBack();
        return CURL_WRITEFUNC_PAUSE;
    }
    const bool awaited = (request->m_pending == Pending::kEnd && request->m_headersDone) ||
                         request->m_pending == Pending::kData;
    if (awaited && !request->m_queue.empty()) {
        // The caller waits for what is here already (the complete head, or body bytes for a
        // pending read), but its completion waits for this read of the connection to end,
        // which on a fast link goes on for megabytes, up to the queue's mark. What came first
        // is taken (a small body is then whole when the caller first asks, with no further
        // round to the I/O thread); the rest is held back until the completion is out, so the
        // caller reads while the rest arrives instead of a round later.
        request->m_paused = true;
        request->m_wantResume = true;
        request->HoldBack();
        request->m_session->Wake();
        return CURL_WRITEFUNC_PAUSE;
    }
    request->m_queue.Append(data, bytes);
    request->m_bodyReceived += bytes;
    request->m_lastActivityMs = request->Now();
    // Bytes held back came off the connection when they were first offered.
    request->m_lastBodyTick = request->m_heldSince != 0 ? std::exchange(request->m_heldSince, 0)
                                                        : request->m_lastActivityMs;
    if (request->m_caching) {
        request->WriteCacheFile(data, bytes);
        request->CommitCacheIfWhole();
    }
    return bytes;
}

void Request::HoldBack() {
    if (m_heldSince == 0)
        m_heldSince = Now();
}

std::size_t Request::OnUpload(char* data, std::size_t size, std::size_t count, void* self) {
    auto* request = static_cast<Request*>(self);
    std::lock_guard lock(request->m_mutex);
    const std::size_t available = request->m_body.size() - request->m_bodySent;
    if (available == 0) {
        if (request->m_bodySent >= request->m_bodyTotal)
            return 0;
        request->m_uploadPaused = true;
        return CURL_READFUNC_PAUSE;
    }
    const std::size_t n = std::min(available, size * count);
    std::memcpy(data, request->m_body.data() + request->m_bodySent, n);
    request->m_bodySent += n;
    return n;
}

int Request::OnPrereq(void* self, char*, char*, int, int) {
    auto* request = static_cast<Request*>(self);
    std::lock_guard lock(request->m_mutex);
    request->m_sendDone = true;
    request->m_lastActivityMs = request->Now();
    return CURL_PREREQFUNC_OK;
}

}  // namespace lumexo::inet
