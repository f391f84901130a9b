// LumexoHelper.exe: carries out one privileged request of the toolbar and reports the outcome
// through its exit code only (0 success, -1 failure). It shows and logs nothing.
//
// Registry writes, the requests of every settings change in Protected Mode, run here with the
// registry alone; for every other command the process becomes the command program.

#include <sqlite3.h>

#include "broker/program/broker_program.h"
#include "broker/program/command_program.h"
#include "broker/program/registry_commands.h"
#include "platform/base/text.h"
#include "platform/system/command_line.h"

namespace {

// The process makes one request and ends, touching a handful of database pages: SQLite's
// defaults (a bulk page cache of twenty pages and a lookaside pool per connection, both laid
// out when first used) would touch more fresh memory than the request does, and in a process
// this short every fresh page is a fault that costs more than the work on it. Nothing reads
// SQLite's memory statistics here either, so no allocation keeps them. Set before SQLite starts;
// should that fail, the defaults stay and nothing else changes.
void SizeSqliteForOneRequest() {
    (void)sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    (void)sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
    (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

}  // namespace

int main(int argc, char** argv) {
    SizeSqliteForOneRequest();
    // The command line arrives as UTF-8 and is read in the ANSI code page, as the program's
    // requests always were: characters outside that code page become "?".
    std::string ansi =
        lumexo::Utf16ToAnsi(lumexo::Utf8ToUtf16(lumexo::CommandLineText(argc, argv)));
    std::optional<lumexo::BrokerRequest> request =
        lumexo::ParseBrokerCommandLine(lumexo::AnsiToUtf16(ansi));
    if (!request)
        return lumexo::kBrokerFailure;
    if (!lumexo::IsRegistryCommand(request->command)) {
        lumexo::RunInCommandProgram(argc, argv);
        return lumexo::kBrokerFailure;  // the program could not be started
    }
    return lumexo::ExecuteRegistryCommand(*request) ? lumexo::kBrokerSuccess
                                                    : lumexo::kBrokerFailure;
}
