#!/usr/bin/env bash
# Builds and runs every test; fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/check_layers
tools/build.sh
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
