#pragma once
// The broker's other commands (files, the browser's proxy, zone policies) live in a library of
// their own that the broker program loads only for a request that needs it: they stand on the
// Internet library, whose dependencies (HTTP, TLS and their own) would otherwise be loaded and
// relocated by every start of the program, registry writes included.
//
// The library is found beside the platform's libraries, where the dynamic loader found the
// ones the program links: loading it later trusts no other folder than starting did.

#include "broker/program/broker_command_line.h"

namespace lumexo {

// The function the library exports, and its type.
inline constexpr char kBrokerCommandEntry[] = "LumexoBrokerExecute";
using BrokerCommandEntry = bool (*)(const BrokerRequest* request);

// Loads the library and carries out `request` there; false when it failed or the library
// could not be loaded.
bool ExecuteInCommandLibrary(const BrokerRequest& request);

}  // namespace lumexo
