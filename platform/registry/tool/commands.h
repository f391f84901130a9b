#pragma once
// The operations of lumexo-reg over the registry. Each writes its report to `out`, its
// failure ("ERROR: ...") to `err`, and answers the exit code: 0 on success, 1 on failure.

#include <iosfwd>

#include "platform/registry/tool/command_line.h"

namespace lumexo::reg_tool {

int RunCommand(const Command& command, std::ostream& out, std::ostream& err);

}  // namespace lumexo::reg_tool
