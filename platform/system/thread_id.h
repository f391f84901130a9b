#pragma once
// The calling thread's id, unique among the threads running on the machine at one time.

#include <unistd.h>

#include "platform/base/win_types.h"

namespace lumexo {

inline DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(::gettid());
}

}  // namespace lumexo
