#pragma once
// The broker's other commands (files, the browser's proxy, zone policies) live in a library of
// their own that the broker program loads only for a request that needs it: they stand on the
// Internet library, whose dependencies (HTTP, TLS and their own) would otherwise be loaded and
// relocated by every start of the program, registry writes included.
//
// The library is found in the folder of the platform's shared libraries, named when the
// program is built (the program itself carries static copies of the few it needs), so that
// loading it trusts no folder the request or its environment could choose.

#include "broker/program/broker_command_line.h"

namespace lumexo {

// The function the library exports, and its type.
inline constexpr char kBrokerCommandEntry[] = "LumexoBrokerExecute";
using BrokerCommandEntry = bool (*)(const BrokerRequest* request);

// Loads the library and carries out `request` there; false when it failed or the library
// could not be loaded.
bool ExecuteInCommandLibrary(const BrokerRequest& request);

}  // namespace lumexo
