#include "platform/inet/session_cookies.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/text.h"
#include "platform/inet/inet_database.h"
#include "platform/inet/inet_queries.h"
#include "platform/base/trace_log.h"
#include "platform/inet/proxy_settings.h"
#include "platform/sqlite/sqlite_database.h"

namespace lumexo::inet {
namespace {

enum class SeenVersion { kCurrent, kBehind, kFailed };
enum class DropWhen { kBehind, kAlways };

// Whether the store has dropped its session cookies for `version`. Called under the lock.
SeenVersion CompareSeen(InetDatabase& database, const std::u16string& version) {
    sql::Statement select = database.Prepare(inet_sql::kSessionEndSeen);
    if (!select)
        return SeenVersion::kFailed;
    const int rc = select.Step();
    if (rc == SQLITE_DONE)  // a store that never saw an end of session
        return version.empty() ? SeenVersion::kCurrent : SeenVersion::kBehind;
    if (rc != SQLITE_ROW)
        return SeenVersion::kFailed;
    return ColumnText(select, 0) == version ? SeenVersion::kCurrent : SeenVersion::kBehind;
}

// Drops the session cookies and records `version`, in one transaction with a fresh look at the
// recorded version: another process sharing the store may have caught up in the meantime.
bool DropFor(InetDatabase& database, const std::u16string& version, DropWhen when) {
    return database.InTransaction([&] {
        const SeenVersion seen = CompareSeen(database, version);
        if (seen == SeenVersion::kFailed)
            return false;
        if (seen == SeenVersion::kCurrent && when == DropWhen::kBehind)
            return true;
        if (database.Exec(inet_sql::kDeleteSessionCookies) != SQLITE_OK)
            return false;
        sql::Statement record = database.Prepare(inet_sql::kRecordSessionEnd);
        if (!record)
            return false;
        BindText(record, 1, version);
        return record.Step() == SQLITE_DONE;
    });
}

}  // namespace

void WatchEndOfBrowserSession() {
    static std::once_flag once;
    std::call_once(once, [] {
        AddSettingsObserver([](DWORD option) {
            if (option != INTERNET_OPTION_END_BROWSER_SESSION)
                return;
            // A store that cannot be opened has no session cookies to drop. The notification
            // drops this process's session cookies even when the shared version could not be
            // moved (the other stores then learn of it only from a later end of session). A
            // failed drop leaves the old version recorded, so the next CatchUp retries it.
            std::shared_ptr<InetDatabase> database = InetDatabase::ForProfile();
            if (!database)
                return;
            auto lock = database->Lock();
            if (!DropFor(*database, Utf8ToUtf16(SharedSessionEndVersion()), DropWhen::kAlways))
                Trace(u"session cookies not dropped");
        });
    });
}

bool CatchUpEndOfBrowserSession(InetDatabase& database) {
    // One stat instead of reading the version and asking the store on every use: the stamp is
    // taken before the version is read, so a move in between leaves a stamp that no longer
    // matches and the next use looks again.
    const std::optional<VersionStamp> stamp = SessionEndVersionStamp();
    auto lock = database.Lock();
    std::optional<VersionStamp>& checked = database.sessionEndChecked();
    if (stamp && checked == stamp)
        return true;
    checked.reset();
    const std::u16string version = Utf8ToUtf16(SharedSessionEndVersion());
    bool upToDate = false;
    switch (CompareSeen(database, version)) {
        case SeenVersion::kCurrent:
            upToDate = true;
            break;
        case SeenVersion::kFailed:
            return false;
        case SeenVersion::kBehind:
            upToDate = DropFor(database, version, DropWhen::kBehind);
            break;
    }
    if (upToDate)
        checked = stamp;
    return upToDate;
}

}  // namespace lumexo::inet
