#pragma once
// The broker's registry commands ("-regsavestring", "-regsaveint", "-regdelete"): the requests
// the broker program carries out with nothing but the registry, so a process that only writes
// a value never loads the libraries the other commands need.

#include "broker/program/broker_command_line.h"

namespace lumexo {

bool IsRegistryCommand(BrokerCommand command);

// Carries out a request whose command IsRegistryCommand; true when it succeeded, false also
// for any other command.
bool ExecuteRegistryCommand(const BrokerRequest& request);

}  // namespace lumexo
