#pragma once
// Pieces of the download engine shared by its files; not for its users.

#include "platform/inet/http_functions.h"
#include "proxy/http/http_request.h"

namespace lumexo::engine {

// The session's status callback: completions of pending operations, by request id.
void OnStatus(HINTERNET handle,
              DWORD_PTR context,
              DWORD status,
              const void* info,
              DWORD infoLength);

// The body of a request's reader thread.
void RunReader(int requestId);

// Tells the monitors that a transfer has ended (done set or an error recorded), so that they
// look at once rather than at their next pass.
void NotifyTransferEnded();

// Sets a request's receive timeout (0 ends a pending operation with an error).
void SetReceiveTimeout(HINTERNET request, DWORD milliseconds);

// Whether the local URL cache holds the page "http://host/path".
bool PageIsCached(const HttpRequest& request);

}  // namespace lumexo::engine
