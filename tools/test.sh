#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
tools/check_layers
tools/build.sh
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
