#pragma once
// Collects children whose handles were closed while they still ran, so that none is left a
// zombie. One thread per process, started with the first such child and joined at exit.

#include <sys/types.h>

#include "platform/system/scoped_fd.h"

namespace lumexo {

// Takes over a running child of this process and its pidfd.
void ReapWhenEnded(pid_t pid, ScopedFd pidfd);

}  // namespace lumexo
