#pragma once
// Session cookies end with the browser session. An INTERNET_OPTION_END_BROWSER_SESSION
// notification made in any process of the profile moves the profile's session-end version
// (platform/inet/proxy_settings.h); every cookie store then drops its session cookies once for
// that version: the store of the notifying process at once, every other store (the other
// integrity level's, such as the low store of a Protected Mode browser when the medium broker
// changed the proxy) before its next use. Persistent cookies are kept.
//
// "Once" holds per store, not per process: the store records the version it has dropped for in
// the same transaction as the drop, so a session cookie that one process sets after the drop is
// not dropped again by another process that shares the store and sees the version later.

namespace lumexo::inet {

class InetDatabase;

// Subscribes this process's store to its own end-of-session notifications; idempotent and
// thread-safe.
void WatchEndOfBrowserSession();

// Brings the store of `database` up to the profile's session-end version: when the store has
// not yet dropped its session cookies for that version, drops them and records the version.
// True when the store is up to date; false when it fails (its session cookies may then belong
// to an ended session).
[[nodiscard]] bool CatchUpEndOfBrowserSession(InetDatabase& database);

}  // namespace lumexo::inet
