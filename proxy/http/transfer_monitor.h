#pragma once
// The transfer monitor of a thread: it polls the watched connections every 100 ms, reports
// progress (4) and a slow start (8), and reports the end of a transfer (bits 1 and 2) when it
// stops watching it; bytes received since the last progress report are reported as progress
// once more just before that. Each thread has its own list; RunMonitor returns when nothing is
// watched.

#include <cstdint>
#include <functional>

#include "proxy/http/http_request.h"

namespace lumexo {

inline constexpr int kMonitorComplete1 = 1;
inline constexpr int kMonitorComplete2 = 2;
inline constexpr int kMonitorProgress = 4;
inline constexpr int kMonitorSlowStart = 8;

using TransferCallback = std::function<void(HttpConnection* connection, int event, void* user)>;

// Adds a watch to the calling thread's monitor.
void WatchTransfer(HttpConnection* connection,
                   int eventMask,
                   TransferCallback callback,
                   void* user);

// Runs the calling thread's monitor until nothing is watched, then discards its list.
void RunMonitor();

}  // namespace lumexo
