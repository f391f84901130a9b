#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers (CMakePresets.json):
#   asan     AddressSanitizer (with leak checks) and UndefinedBehaviorSanitizer over the whole
#            test suite (build-asan/)
#   asan-ci  the same build folder, but only the parsers, the Internet library, the download
#            engine and the fuzz replays that need no toolkit: the part CI can afford
#   tsan     ThreadSanitizer over the download engine, the Internet library, the registry with
#            its change watcher, and the registry load test (build-tsan/)
#
#   tools/sanitize.sh [asan|asan-ci|tsan ...] [-R REGEX]     (default: asan and tsan)
#
# -R runs only the tests whose names match REGEX (the preset's whole build is still made).
# Jobs: $LUMEXO_JOBS (default: the number of processors). Each run fails on the first report;
# the leak reports of the toolkit's own libraries are suppressed by tools/lsan_suppressions.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=()
regex=""
while [ $# -gt 0 ]; do
    case "$1" in
        asan|asan-ci|tsan) presets+=("$1") ;;
        -R)
            if [ $# -lt 2 ]; then echo "sanitize: -R needs a regular expression" >&2; exit 2; fi
            regex="$2"
            shift
            ;;
        *) echo "sanitize: unknown argument $1 (asan, asan-ci, tsan or -R REGEX)" >&2; exit 2 ;;
    esac
    shift
done
if [ ${#presets[@]} -eq 0 ]; then presets=(asan tsan); fi

tools/deps.sh
jobs="${LUMEXO_JOBS:-$(nproc)}"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
for preset in "${presets[@]}"; do
    configure="${preset%-ci}"
    echo "== $preset"
    cmake --preset "$configure" "${launcher[@]}" >/dev/null
    cmake --build --preset "$preset" -j"$jobs"
    ctest --preset "$preset" -j"$jobs" ${regex:+-R "$regex"}
done
