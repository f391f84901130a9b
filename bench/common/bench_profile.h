#pragma once
// What every benchmark program shares through its one main (bench_main.cpp): a private profile
// folder for the run, set as LUMEXO_HOME at medium integrity before any benchmark starts, the
// offscreen platform for the toolkit, and the profile removed at the end.

#include <functional>
#include <string>

namespace lumexo::bench {

// The run's profile folder.
const std::string& ProfilePath();

// Registers a step that fills the profile before the first benchmark runs (registry rows, the
// toolkit's application object); for use from a namespace-scope initialiser:
//   const bool kPrepared = bench::OnProfileReady([](const std::string& path) { ... });
bool OnProfileReady(std::function<void(const std::string& profile)> step);

}  // namespace lumexo::bench
