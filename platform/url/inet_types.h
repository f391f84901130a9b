#pragma once
// The numbers of the Internet library: handle type, schemes, flags, option and query codes and
// its error numbers. Values are the original ones, so code written against the original
// interface reads the same here.

#include <cstdint>

#include "platform/base/win_types.h"

namespace lumexo {

using DWORD_PTR = std::uintptr_t;
using INTERNET_PORT = std::uint16_t;

// An Internet handle (session, connection or request). Opaque: a number in the library's
// handle table, never a pointer, so a closed handle can be detected instead of dereferenced.
enum class HINTERNET : std::uintptr_t {};
inline constexpr HINTERNET kNullHInternet{0};

// Schemes reported by URL cracking. "about:" and other schemes the library does not know are
// INTERNET_SCHEME_UNKNOWN; their scheme text is still returned.
enum INTERNET_SCHEME : int {
    INTERNET_SCHEME_PARTIAL = -2,
    INTERNET_SCHEME_UNKNOWN = -1,
    INTERNET_SCHEME_DEFAULT = 0,
    INTERNET_SCHEME_FTP = 1,
    INTERNET_SCHEME_GOPHER = 2,
    INTERNET_SCHEME_HTTP = 3,
    INTERNET_SCHEME_HTTPS = 4,
    INTERNET_SCHEME_FILE = 5,
    INTERNET_SCHEME_NEWS = 6,
    INTERNET_SCHEME_MAILTO = 7,
    INTERNET_SCHEME_SOCKS = 8,
    INTERNET_SCHEME_JAVASCRIPT = 9,
    INTERNET_SCHEME_VBSCRIPT = 10,
    INTERNET_SCHEME_RES = 11,
};

inline constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

// URL cracking and combining flags.
inline constexpr DWORD ICU_ESCAPE = 0x80000000;
inline constexpr DWORD ICU_DECODE = 0x10000000;
inline constexpr DWORD ICU_NO_ENCODE = 0x20000000;
inline constexpr DWORD ICU_NO_META = 0x08000000;
inline constexpr DWORD ICU_ENCODE_SPACES_ONLY = 0x04000000;
inline constexpr DWORD ICU_BROWSER_MODE = 0x02000000;

// InternetOpen access types and flags.
inline constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;
inline constexpr DWORD INTERNET_FLAG_ASYNC = 0x10000000;

inline constexpr DWORD INTERNET_SERVICE_HTTP = 3;

// HttpOpenRequest flags.
inline constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
inline constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
inline constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
inline constexpr DWORD INTERNET_FLAG_NO_COOKIES = 0x00080000;
inline constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
inline constexpr DWORD INTERNET_FLAG_NEED_FILE = 0x00000010;

// HttpAddRequestHeaders modifiers.
inline constexpr DWORD HTTP_ADDREQ_FLAG_ADD_IF_NEW = 0x10000000;
inline constexpr DWORD HTTP_ADDREQ_FLAG_ADD = 0x20000000;
inline constexpr DWORD HTTP_ADDREQ_FLAG_REPLACE = 0x80000000;

// HttpSendRequestEx / HttpEndRequest flags.
inline constexpr DWORD HSR_ASYNC = 0x00000001;
inline constexpr DWORD HSR_SYNC = 0x00000004;
inline constexpr DWORD HSR_INITIATE = 0x00000008;

// HttpQueryInfo levels and modifiers.
inline constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
inline constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
inline constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
inline constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
inline constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
inline constexpr DWORD HTTP_QUERY_LOCATION = 33;
inline constexpr DWORD HTTP_QUERY_SET_COOKIE = 43;
inline constexpr DWORD HTTP_QUERY_CUSTOM = 65535;
inline constexpr DWORD HTTP_QUERY_MODIFIER_FLAGS_MASK = 0xF0000000;
inline constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

// Options.
inline constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
inline constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
inline constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
inline constexpr DWORD INTERNET_OPTION_CONTEXT_VALUE = 45;

// Status codes given to the status callback.
inline constexpr DWORD INTERNET_STATUS_HANDLE_CLOSING = 70;
inline constexpr DWORD INTERNET_STATUS_REQUEST_COMPLETE = 100;

// The information of INTERNET_STATUS_REQUEST_COMPLETE. dwResult is the outcome (TRUE/FALSE)
// of the operation that was pending; on success dwError carries the number of bytes that can
// be read now (for a data query or a read), on failure the error number.
struct INTERNET_ASYNC_RESULT {
    DWORD_PTR dwResult = 0;
    DWORD dwError = 0;
};

// The error numbers of the library.
inline constexpr LSTATUS ERROR_INTERNET_OUT_OF_HANDLES = 12001;
inline constexpr LSTATUS ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr LSTATUS ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr LSTATUS ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr LSTATUS ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
inline constexpr LSTATUS ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr LSTATUS ERROR_INTERNET_INVALID_OPTION = 12009;
inline constexpr LSTATUS ERROR_INTERNET_OPERATION_CANCELLED = 12017;
inline constexpr LSTATUS ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr LSTATUS ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
inline constexpr LSTATUS ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr LSTATUS ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr LSTATUS ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr LSTATUS ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr LSTATUS ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr LSTATUS ERROR_HTTP_INVALID_HEADER = 12153;
inline constexpr LSTATUS ERROR_HTTP_REDIRECT_FAILED = 12156;

}  // namespace lumexo
