/*
 * Translates the handle-based C-style calls into calls on Session, Connection and Request objects.
 * Handles form a chain: InternetOpen adds a session, InternetConnect a connection below it, and
 * HttpOpenRequest a request below that, copying server and timeout from the connection. The later
 * calls look their handle up in the shared HandleTable, let the object do the work, and turn its
 * LSTATUS into a bool plus last error. Pending work travels the same way: false with
 * ERROR_IO_PENDING means the operation has begun. A request is sent with HttpSendRequestEx, given
 * its body, ended with HttpEndRequest and then read.
 */
#include "platform/inet/http_functions.h"

#include <cstring>

#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/inet/http_request.h"
#include "platform/inet/http_session.h"
#include "platform/inet/proxy_settings.h"
#include "platform/system/last_error.h"
#include "platform/url/url_escape.h"

namespace lumexo {
namespace {

using inet::HandleTable;
using inet::InternetObject;
using inet::Request;
using inet::Session;

// The handle of InternetConnect: a server of a session.
class Connection final : public InternetObject {
  public:
    // The session's timeout is copied once, so a later change on the session does not reach this
    // connection. The initializer reads it through this->session because the parameter of the same
    // name has already been moved from; that needs the session member to stay declared before
    // receiveTimeoutMs.
    Connection(std::shared_ptr<Session> session,
               std::u16string host,
               INTERNET_PORT port,
               DWORD_PTR context)
        : InternetObject(Kind::kConnection, context),
          session(std::move(session)),
          host(std::move(host)),
          port(port),
          receiveTimeoutMs(this->session->receiveTimeoutMs()) {}

    const std::shared_ptr<Session> session;
    const std::u16string host;
    const INTERNET_PORT port;
    // Atomic because InternetSetOption may write it on one thread while HttpOpenRequest reads it
    // on another.
    std::atomic<DWORD> receiveTimeoutMs;
};

bool Fail(LSTATUS error) {
    SetLastError(static_cast<DWORD>(error));
    return false;
}

HINTERNET FailHandle(LSTATUS error) {
    SetLastError(static_cast<DWORD>(error));
    return kNullHInternet;
}

// Null for a handle that is not an open request. The shared_ptr keeps the request alive for the
// whole call, even when another thread closes the handle meanwhile.
std::shared_ptr<Request> FindRequest(HINTERNET handle) {
    return HandleTable::Instance().FindAs<Request>(handle, InternetObject::Kind::kRequest);
}

// Success leaves the thread's last error as it was, so callers may read GetLastError only after
// false.
bool Result(bool ok, LSTATUS error) {
    return ok ? true : Fail(error);
}

}  // namespace

HINTERNET InternetOpen(std::u16string_view agent,
                       DWORD accessType,
                       std::u16string_view proxy,
                       std::u16string_view proxyBypass,
                       DWORD /*flags*/) {
    // Has no initial value: each case must set it or return.
    Session::ProxyMode mode;
    inet::ProxyConfig named;
    switch (accessType) {
        case INTERNET_OPEN_TYPE_PRECONFIG:
            mode = Session::ProxyMode::kPreconfigured;
            break;
        case INTERNET_OPEN_TYPE_DIRECT:
            mode = Session::ProxyMode::kDirect;
            break;
        case INTERNET_OPEN_TYPE_PROXY:
            if (proxy.empty())
                return FailHandle(ERROR_INVALID_PARAMETER);
            mode = Session::ProxyMode::kNamed;
            named = {true, std::u16string(proxy), std::u16string(proxyBypass)};
            break;
        default:
            return FailHandle(ERROR_INVALID_PARAMETER);
    }
    std::shared_ptr<Session> session = Session::Create(std::u16string(agent), mode, named, 0);
    // The handle is given out only after the session has started, so no caller can open
    // connections on one that failed to start.
    if (!session || !session->Start())
        return FailHandle(ERROR_INTERNET_INTERNAL_ERROR);
    // A session has no parent. Connections and requests pass theirs here, which is how closing a
    // handle finds those below it.
    return HandleTable::Instance().Add(session, kNullHInternet);
}

bool InternetSetStatusCallback(HINTERNET session, INTERNET_STATUS_CALLBACK callback) {
    std::shared_ptr<Session> found =
        HandleTable::Instance().FindAs<Session>(session, InternetObject::Kind::kSession);
    if (!found)
        return Fail(ERROR_INVALID_HANDLE);
    found->SetCallback(std::move(callback));
    return true;
}

HINTERNET InternetConnect(HINTERNET session,
                          std::u16string_view serverName,
                          INTERNET_PORT port,
                          std::u16string_view /*userName*/,
                          std::u16string_view /*password*/,
                          DWORD service,
                          DWORD /*flags*/,
                          DWORD_PTR context) {
    std::shared_ptr<Session> found =
        HandleTable::Instance().FindAs<Session>(session, InternetObject::Kind::kSession);
    if (!found)
        return FailHandle(ERROR_INVALID_HANDLE);
    if (service != INTERNET_SERVICE_HTTP)
        return FailHandle(ERROR_INVALID_PARAMETER);
    // The host text may name its port; a bracketed IPv6 literal keeps its colons.
    std::u16string host(serverName);
    // The last colon marks a port only when it stands after any closing bracket. "[::1]:8080" has
    // its bracket at 4 and last colon at 5, so the port is 8080 and the host "[::1]"; in "[::1]"
    // the last colon is at 2, so the text stays whole.
    std::size_t colon = host.rfind(u':');
    std::size_t bracket = host.rfind(u']');
    if (colon != std::u16string::npos && (bracket == std::u16string::npos || colon > bracket)) {
        int named = IntegerOfText(std::u16string_view(host).substr(colon + 1));
        // Checked while still an int, before the narrowing cast. A port written as 0 is refused,
        // although INTERNET_INVALID_PORT_NUMBER in the port argument selects the default.
        if (named <= 0 || named > 65535)
            return FailHandle(ERROR_INTERNET_INVALID_URL);
        port = static_cast<INTERNET_PORT>(named);
        host.resize(colon);
    }
    // Tested after the port is cut off, so ":8080" is refused as well.
    if (host.empty())
        return FailHandle(ERROR_INTERNET_INVALID_URL);
    // Whether a request is secure is known only in HttpOpenRequest, so the default is the HTTP
    // port in either case; a caller that wants the usual https port has to name it.
    if (port == INTERNET_INVALID_PORT_NUMBER)
        port = INTERNET_DEFAULT_HTTP_PORT;
    auto connection = std::make_shared<Connection>(found, std::move(host), port, context);
    return HandleTable::Instance().Add(connection, session);
}

HINTERNET HttpOpenRequest(HINTERNET connection,
                          std::u16string_view verb,
                          std::u16string_view objectName,
                          std::u16string_view version,
                          std::u16string_view referrer,
                          DWORD flags,
                          DWORD_PTR context) {
    std::shared_ptr<Connection> found =
        HandleTable::Instance().FindAs<Connection>(connection, InternetObject::Kind::kConnection);
    if (!found)
        return FailHandle(ERROR_INVALID_HANDLE);
    Request::Target target;
    target.verb = verb.empty() ? u"GET" : std::u16string(verb);
    // An exact match: any other text, not just an empty one, gives HTTP/1.1.
    target.http10 = version == u"HTTP/1.0";
    target.secure = (flags & INTERNET_FLAG_SECURE) != 0;
    target.host = found->host;
    target.port = found->port;
    target.path = std::u16string(objectName);
    // Request builds its URL by appending the path straight to the host and port; without the
    // slash "index.htm" would run into the host name. An empty object name becomes "/".
    if (!target.path.starts_with(u'/'))
        target.path.insert(target.path.begin(), u'/');
    target.referrer = std::u16string(referrer);
    target.flags = flags;
    auto request = std::make_shared<Request>(found->session, std::move(target),
                                             found->receiveTimeoutMs.load(), context);
    return HandleTable::Instance().Add(request, connection);
}

bool HttpAddRequestHeaders(HINTERNET request, std::u16string_view headers, DWORD modifiers) {
    std::shared_ptr<Request> found = FindRequest(request);
    if (!found)
        return Fail(ERROR_INVALID_HANDLE);
    LSTATUS error = 0;
    // Lines are applied in order, so those before a refused line remain in effect.
    const bool ok = found->AddHeaders(headers, modifiers, &error);
    return Result(ok, error);
}

bool HttpSendRequestEx(HINTERNET request,
                       const INTERNET_BUFFERS* buffersIn,
                       DWORD /*flags*/,
                       DWORD_PTR /*context*/) {
    std::shared_ptr<Request> found = FindRequest(request);
    if (!found)
        return Fail(ERROR_INVALID_HANDLE);
    LSTATUS error = 0;
    // The total is fixed here: WriteBody refuses bytes beyond it, and without buffers the request
    // has no body. Send returns false even when all is well, so callers must test for
    // ERROR_IO_PENDING.
    const bool ok = found->Send(buffersIn ? buffersIn->dwBufferTotal : 0, &error);
    return Result(ok, error);
}

bool InternetWriteFile(HINTERNET request, const void* buffer, DWORD size, DWORD* written) {
    std::shared_ptr<Request> found = FindRequest(request);
    if (!found)
        return Fail(ERROR_INVALID_HANDLE);
    LSTATUS error = 0;
    // The bytes are appended to the request's own body, so the caller may reuse its buffer on
    // return.
    const bool ok = found->WriteBody(buffer, size, written, &error);
    return Result(ok, error);
}

bool HttpEndRequest(HINTERNET request, DWORD /*flags*/, DWORD_PTR /*context*/) {
    std::shared_ptr<Request> found = FindRequest(request);
    if (!found)
        return Fail(ERROR_INVALID_HANDLE);
    LSTATUS error = 0;
    // Refused while the completion of the send is still outstanding, so callers wait for that
    // callback first.
    const bool ok = found->End(&error);
    return Result(ok, error);
}

bool InternetQueryDataAvailable(HINTERNET request,
                                DWORD* bytesAvailable,
                                DWORD /*flags*/,
                                DWORD_PTR /*context*/) {
    std::shared_ptr<Request> found = FindRequest(request);
    if (!found)
        return Fail(ERROR_INVALID_HANDLE);
    // Request writes through this pointer unchecked and leaves it alone when the call comes in the
    // wrong state; the local allows a null bytesAvailable and makes such a failure report 0.
    DWORD available = 0;
    LSTATUS error = 0;
    bool ok = found->QueryDataAvailable(&available, &error);
    if (bytesAvailable)
        *bytesAvailable = available;
    return Result(ok, error);
}

bool InternetReadFile(HINTERNET request, void* buffer, DWORD bytesToRead, DWORD* bytesRead) {
    std::shared_ptr<Request> found = FindRequest(request);
    if (!found)
        return Fail(ERROR_INVALID_HANDLE);
    if (!buffer && bytesToRead > 0)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD read = 0;
    LSTATUS error = 0;
    // Request::Read takes a null buffer as a question about how much is queued. With 500 bytes
    // waiting, a zero-length read given null would report 500; pointing at this byte makes it take
    // min(500, 0) = 0 bytes instead.
    char none = 0;
    bool ok = found->Read(buffer ? buffer : &none, bytesToRead, &read, &error);
    if (bytesRead)
        *bytesRead = read;
    return Result(ok, error);
}

bool HttpQueryInfo(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length, DWORD* index) {
    std::shared_ptr<Request> found = FindRequest(request);
    if (!found)
        return Fail(ERROR_INVALID_HANDLE);
    LSTATUS error = 0;
    // A successful query advances *index, so repeating the call walks through headers such as
    // several Set-Cookie lines until ERROR_HTTP_HEADER_NOT_FOUND.
    const bool ok = found->QueryInfo(infoLevel, buffer, length, index, &error);
    return Result(ok, error);
}

bool InternetSetOption(HINTERNET handle, DWORD option, const void* buffer, DWORD length) {
    // Comes before the table lookup, since a settings notification belongs to no object.
    if (handle == kNullHInternet) {
        if (!InternetSetNotification(option))
            return Fail(ERROR_INTERNET_INVALID_OPTION);
        return true;
    }
    std::shared_ptr<InternetObject> object = HandleTable::Instance().Find(handle);
    if (!object)
        return Fail(ERROR_INVALID_HANDLE);
    if (option == INTERNET_OPTION_CONTEXT_VALUE) {
        if (!buffer || length < sizeof(DWORD_PTR))
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        object->SetContext(*static_cast<const DWORD_PTR*>(buffer));
        return true;
    }
    if (option != INTERNET_OPTION_RECEIVE_TIMEOUT)
        return Fail(ERROR_INTERNET_INVALID_OPTION);
    if (!buffer || length < sizeof(DWORD))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    const DWORD ms = *static_cast<const DWORD*>(buffer);
    // The kind decides which cast is valid. A new value flows down only at creation: after a
    // session goes from 30000 to 5000 ms, an existing connection still hands 30000 to its
    // requests. On a request it also governs the operation now pending.
    switch (object->kind()) {
        case InternetObject::Kind::kSession:
            std::static_pointer_cast<Session>(object)->SetReceiveTimeout(ms);
            break;
        case InternetObject::Kind::kConnection:
            std::static_pointer_cast<Connection>(object)->receiveTimeoutMs = ms;
            break;
        case InternetObject::Kind::kRequest:
            std::static_pointer_cast<Request>(object)->SetReceiveTimeout(ms);
            break;
    }
    return true;
}

bool InternetQueryOption(HINTERNET handle, DWORD option, void* buffer, DWORD* length) {
    std::shared_ptr<InternetObject> object = HandleTable::Instance().Find(handle);
    if (!object)
        return Fail(ERROR_INVALID_HANDLE);
    if (option != INTERNET_OPTION_LAST_BODY_TICK ||
        object->kind() != InternetObject::Kind::kRequest)
        return Fail(ERROR_INTERNET_INVALID_OPTION);
    if (!length)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::uint64_t tick = std::static_pointer_cast<Request>(object)->LastBodyTick();
    // A null or short buffer serves as a size query: *length becomes 8 and nothing is copied.
    if (!buffer || *length < sizeof tick) {
        *length = sizeof tick;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // Copied bytewise, so the caller's buffer needs no particular alignment.
    std::memcpy(buffer, &tick, sizeof tick);
    *length = sizeof tick;
    return true;
}

bool InternetCloseHandle(HINTERNET handle) {
    if (!HandleTable::Instance().Close(handle))
        return Fail(ERROR_INVALID_HANDLE);
    return true;
}

void CloseInternetHandle(HINTERNET handle, std::u16string_view owner) {
    // GetLastError is evaluated as an argument, before Trace runs, so logging cannot overwrite the
    // error of the close.
    if (!InternetCloseHandle(handle))
        Trace(u"%s: closing Internet handle %d failed (error %d)", owner,
              static_cast<long long>(handle), static_cast<int>(GetLastError()));
}

}  // namespace lumexo
