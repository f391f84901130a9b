#pragma once
// The integer types and error numbers of the original platform, kept so that code written
// against its interfaces reads the same here. Values are the original ones.

#include <cstdint>

namespace lumexo {

using DWORD = std::uint32_t;
using LSTATUS = long;

inline constexpr LSTATUS ERROR_SUCCESS = 0;
inline constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
inline constexpr LSTATUS ERROR_PATH_NOT_FOUND = 3;
inline constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
inline constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
inline constexpr LSTATUS ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LSTATUS ERROR_WRITE_FAULT = 29;
inline constexpr LSTATUS ERROR_FILE_EXISTS = 80;
inline constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
inline constexpr LSTATUS ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr LSTATUS ERROR_MOD_NOT_FOUND = 126;
inline constexpr LSTATUS ERROR_PROC_NOT_FOUND = 127;
inline constexpr LSTATUS ERROR_DIR_NOT_EMPTY = 145;
inline constexpr LSTATUS ERROR_ALREADY_EXISTS = 183;
inline constexpr LSTATUS ERROR_MORE_DATA = 234;
inline constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;
inline constexpr LSTATUS ERROR_IO_PENDING = 997;
inline constexpr LSTATUS ERROR_BADDB = 1009;
inline constexpr LSTATUS ERROR_BADKEY = 1010;
inline constexpr LSTATUS ERROR_CANTOPEN = 1011;
inline constexpr LSTATUS ERROR_CANTREAD = 1012;
inline constexpr LSTATUS ERROR_CANTWRITE = 1013;
inline constexpr LSTATUS ERROR_KEY_DELETED = 1018;
inline constexpr LSTATUS ERROR_CHILD_MUST_BE_VOLATILE = 1021;
inline constexpr LSTATUS ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr LSTATUS ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr LSTATUS ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
inline constexpr LSTATUS ERROR_TIMEOUT = 1460;
inline constexpr LSTATUS ERROR_UNSUPPORTED_TYPE = 1630;
inline constexpr LSTATUS WSAEWOULDBLOCK = 10035;

// Wait results.
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;

// COM result codes.
using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
inline constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}
inline constexpr HRESULT HRESULT_FROM_WIN32(LSTATUS error) {
    return error <= 0
               ? static_cast<HRESULT>(error)
               : static_cast<HRESULT>((static_cast<std::uint32_t>(error) & 0xFFFF) | 0x80070000u);
}

// The platform's path limit in characters, terminator included.
inline constexpr int MAX_PATH = 260;

}  // namespace lumexo
