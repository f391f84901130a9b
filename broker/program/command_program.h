#pragma once
// The broker's other commands (files, the browser's proxy, zone policies) run in a program of
// their own, which the broker program becomes (the process image is replaced, so its exit code
// is the broker's) only for a request that needs it: they stand on the Internet library, whose
// shared dependencies (HTTP, TLS and their own) would otherwise be loaded and relocated by every
// start of the broker, registry writes included. The broker itself is linked statically, and a
// static program cannot load shared libraries of its own.
//
// The program's path is fixed when the broker is built (the folder of the platform's shared
// libraries), so that starting it trusts no folder the request or its environment could choose.

namespace lumexo {

// Replaces this process with the command program, passing `argv` (argv[0] is replaced by the
// program's path) and the environment unchanged. Returns only when that failed.
void RunInCommandProgram(int argc, char** argv);

}  // namespace lumexo
