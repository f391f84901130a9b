#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers (CMakePresets.json):
#   asan  AddressSanitizer and UndefinedBehaviorSanitizer over the whole test suite (build-asan/)
#   tsan  ThreadSanitizer over the download engine, the Internet library, the registry with its
#         change watcher, and the registry load test (build-tsan/)
#
#   tools/sanitize.sh [asan|tsan ...]      (default: both)
#
# Jobs: $LUMEXO_JOBS (default 6). Each run fails on the first report.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
jobs="${LUMEXO_JOBS:-6}"
presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then presets=(asan tsan); fi
for preset in "${presets[@]}"; do
    case "$preset" in
        asan|tsan) ;;
        *) echo "sanitize: unknown preset $preset (asan or tsan)" >&2; exit 2 ;;
    esac
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$jobs"
    ctest --preset "$preset" -j"$jobs"
done
