#pragma once
// Every SQL statement of the Internet store (the profile's "internet.db": cookies and the URL
// cache index), in one place. InetDatabase prepares each once per connection and caches it by
// the address of these constants.
//
// Layout:
//   cookies(domain, path, name, value, expires, secure, last_access)
//       one row per cookie; `domain` is lower case without a leading "."; `expires` is Unix
//       seconds, NULL for a session cookie; `last_access` is a file time. The row id orders
//       cookies of equal specificity by age.
//   cache_entries(url, type, local_file, size, last_access, last_modified, headers)
//       one row per file or history entry of the URL cache. Cookie entries are not stored:
//       they are derived from `cookies`, one per (domain, path).
//   session_end(id, version)
//       one row (id 1): the profile's end-of-session version whose session cookies this store
//       has dropped (platform/inet/session_cookies.h).

namespace lumexo::inet_sql {

inline constexpr const char kCreateSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS cookies(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  domain TEXT NOT NULL,
  path TEXT NOT NULL,
  name TEXT NOT NULL,
  value TEXT NOT NULL,
  expires INTEGER,
  secure INTEGER NOT NULL DEFAULT 0,
  last_access INTEGER NOT NULL,
  UNIQUE(domain, path, name));
CREATE TABLE IF NOT EXISTS cache_entries(
  url TEXT PRIMARY KEY,
  type INTEGER NOT NULL,
  local_file TEXT NOT NULL DEFAULT '',
  size INTEGER NOT NULL DEFAULT 0,
  last_access INTEGER NOT NULL,
  last_modified INTEGER NOT NULL,
  headers TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS session_end(
  id INTEGER PRIMARY KEY CHECK(id = 1),
  version TEXT NOT NULL);
)sql";

// Cookies --------------------------------------------------------------------------------------

inline constexpr const char kDeleteExpiredCookies[] =
    "DELETE FROM cookies WHERE expires IS NOT NULL AND expires <= ?1";

// A cookie replaces the one of the same domain, path and name but keeps its place in age order.
inline constexpr const char kUpsertCookie[] =
    "INSERT INTO cookies(domain, path, name, value, expires, secure, last_access) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
    "ON CONFLICT(domain, path, name) DO UPDATE SET value = excluded.value, "
    "expires = excluded.expires, secure = excluded.secure, last_access = excluded.last_access";

inline constexpr const char kDeleteCookie[] =
    "DELETE FROM cookies WHERE domain = ?1 AND path = ?2 AND name = ?3";

// The cookies whose domain is the host or one of its parent domains, most specific first:
// longer paths, then longer domains, then older cookies.
inline constexpr const char kCookiesForHost[] =
    "SELECT domain, path, name, value, secure FROM cookies "
    "WHERE (domain = ?1 OR (length(?1) > length(domain) AND "
    "substr(?1, -length(domain) - 1) = '.' || domain)) "
    "AND (expires IS NULL OR expires > ?2) "
    "ORDER BY length(path) DESC, length(domain) DESC, id ASC";

inline constexpr const char kDeleteSessionCookies[] = "DELETE FROM cookies WHERE expires IS NULL";

inline constexpr const char kSessionEndSeen[] = "SELECT version FROM session_end WHERE id = 1";

inline constexpr const char kRecordSessionEnd[] =
    "INSERT INTO session_end(id, version) VALUES(1, ?1) "
    "ON CONFLICT(id) DO UPDATE SET version = excluded.version";

inline constexpr const char kCookieGroups[] =
    "SELECT domain, path, COUNT(*), MAX(last_access) FROM cookies "
    "WHERE expires IS NULL OR expires > ?1 GROUP BY domain, path ORDER BY domain, path";

inline constexpr const char kCookieGroup[] =
    "SELECT COUNT(*), MAX(last_access) FROM cookies WHERE domain = ?1 AND path = ?2 "
    "AND (expires IS NULL OR expires > ?3)";

inline constexpr const char kDeleteCookieGroup[] =
    "DELETE FROM cookies WHERE domain = ?1 AND path = ?2";

// URL cache ------------------------------------------------------------------------------------

inline constexpr const char kUpsertCacheEntry[] =
    "INSERT INTO cache_entries(url, type, local_file, size, last_access, last_modified, "
    "headers) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
    "ON CONFLICT(url) DO UPDATE SET type = excluded.type, local_file = excluded.local_file, "
    "size = excluded.size, last_access = excluded.last_access, "
    "last_modified = excluded.last_modified, headers = excluded.headers";

inline constexpr const char kCacheEntryByUrl[] =
    "SELECT url, type, local_file, size, last_access, last_modified, headers "
    "FROM cache_entries WHERE url = ?1";

inline constexpr const char kCacheEntryByFile[] =
    "SELECT 1 FROM cache_entries WHERE local_file = ?1 LIMIT 1";

inline constexpr const char kAllCacheEntries[] =
    "SELECT url, type, local_file, size, last_access, last_modified, headers "
    "FROM cache_entries ORDER BY url";

inline constexpr const char kTouchCacheEntry[] =
    "UPDATE cache_entries SET last_access = ?2 WHERE url = ?1";

inline constexpr const char kDeleteCacheEntry[] = "DELETE FROM cache_entries WHERE url = ?1";

}  // namespace lumexo::inet_sql
