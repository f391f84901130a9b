#pragma once
// Every SQL statement of the history store (the profile's "history.db"), in one place.
//
// Layout:
//   visits(id, url, title, visited, top_level)
//       one row per visit; `visited` is a file time (100 ns since 1601 UTC); `top_level` is 1
//       for a page shown in a browser window, 0 for the page of a frame. The row id orders
//       visits of the same time by their arrival.

namespace lumexo::history_sql {

inline constexpr const char kCreateSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS visits(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  url TEXT NOT NULL,
  title TEXT NOT NULL,
  visited INTEGER NOT NULL,
  top_level INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS visits_by_url ON visits(url);
)sql";

inline constexpr const char kInsertVisit[] =
    "INSERT INTO visits(url, title, visited, top_level) VALUES(?1, ?2, ?3, ?4)";

inline constexpr const char kDeleteUrl[] = "DELETE FROM visits WHERE url = ?1";

// The latest visit of a URL, with whether any of its visits was top-level.
inline constexpr const char kQueryUrl[] =
    "SELECT title, visited, (SELECT MAX(top_level) FROM visits WHERE url = ?1) "
    "FROM visits WHERE url = ?1 ORDER BY visited DESC, id DESC LIMIT 1";

// Every visit, newest first.
inline constexpr const char kSelectVisits[] =
    "SELECT url, title, visited, top_level FROM visits ORDER BY visited DESC, id DESC";

}  // namespace lumexo::history_sql
