#pragma once
// The broker program: carries out one request and answers with an exit code.

#include <string_view>

#include "broker/program/broker_command_line.h"

namespace lumexo {

inline constexpr int kBrokerSuccess = 0;
inline constexpr int kBrokerFailure = -1;

// Carries out a parsed request; true when it succeeded.
bool ExecuteBrokerRequest(const BrokerRequest& request);

// The whole run for one command line as the process received it (bytes in the ANSI code
// page): parse, act, answer kBrokerSuccess or kBrokerFailure.
int RunBrokerCommandLine(std::string_view ansiCommandLine);

// Creates a folder and any missing parents; true when it exists afterwards.
bool MakeDirectoryPath(std::u16string_view path);

// Sets the Internet zone's policies from two lists of decimal numbers separated by ","
// (a trailing "," allowed), walked in step; true when every policy was set.
bool SetZonePolicies(std::u16string_view actions, std::u16string_view policies);

}  // namespace lumexo
