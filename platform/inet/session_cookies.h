#pragma once
// Session cookies end with the browser session: once this process has used cookies or HTTP,
// an INTERNET_OPTION_END_BROWSER_SESSION notification made in it drops every session cookie
// of the profile (the store is shared, so the other processes of the profile lose them too).

namespace lumexo::inet {

// Subscribes the drop to the settings notifications; idempotent and thread-safe.
void WatchEndOfBrowserSession();

}  // namespace lumexo::inet
