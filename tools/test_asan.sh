#!/usr/bin/env bash
# Builds with AddressSanitizer into build-asan/ and runs the tests there (all of them, or those
# matching the regular expression given), with the toolkit's known leaks suppressed
# (tools/lsan_suppressions.txt). The tests and every program they start inherit LSAN_OPTIONS.
#
#   tools/test_asan.sh ['EndToEnd|PageTools']
set -euo pipefail
cd "$(dirname "$0")/.."
# Warnings stay warnings: the compiler's flow analysis under the sanitizer reports false
# positives in the standard library.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMEXO_WERROR=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=address -DCMAKE_CXX_FLAGS=-fsanitize=address
cmake --build build-asan
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan_suppressions.txt:print_suppressions=0"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j"$(nproc)" \
  --timeout 600 ${1:+-R "$1"}
