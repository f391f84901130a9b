#pragma once
// The calling thread's last error, as the original platform keeps it: functions of this folder
// that answer a handle, a path or a bool record why they failed here, and callers read it with
// GetLastError() right after the failing call. Successful calls leave it unchanged, except
// where a function documents otherwise.
//
// Also the error numbers this folder reports beyond those of platform/base/win_types.h.

#include "platform/base/win_types.h"

namespace lumexo {

inline constexpr LSTATUS ERROR_INVALID_FUNCTION = 1;
inline constexpr LSTATUS ERROR_NOT_SUPPORTED = 50;
inline constexpr LSTATUS ERROR_BAD_EXE_FORMAT = 193;
inline constexpr LSTATUS ERROR_DIRECTORY = 267;  // "the directory name is invalid"
inline constexpr LSTATUS ERROR_NO_ASSOCIATION = 1155;
inline constexpr LSTATUS ERROR_RESOURCE_LANG_NOT_FOUND = 1815;

DWORD GetLastError();
void SetLastError(DWORD error);

// The original platform's error number closest to a POSIX errno value.
DWORD ErrorFromErrno(int posixError);

}  // namespace lumexo
