#!/usr/bin/env bash
# The registry under load and kills at full scale: eight processes doing ten thousand mixed
# operations each while a watcher counts changes, then rounds in which eight writers are each
# killed with SIGKILL in the middle of their writes. After every phase the database must pass
# its integrity check and hold every acknowledged write (tests/hardening/registry_load_main.cpp).
# The test suite runs the same program at a smaller scale (registry_load_and_kill).
#
#   bench/registry/registry_load.sh [--bin DIR] [--workers W] [--ops N] [--kill-rounds K]
#
# Prints the figures; exit status 0 when everything held. The profile is a fresh folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build/bin
args=(--workers 8 --ops 10000 --kill-rounds 100)
while [ $# -gt 0 ]; do
    case "$1" in
        --bin) bin="$2"; shift 2 ;;
        --workers) args[1]="$2"; shift 2 ;;
        --ops) args[3]="$2"; shift 2 ;;
        --kill-rounds) args[5]="$2"; shift 2 ;;
        *) echo "usage: $0 [--bin DIR] [--workers W] [--ops N] [--kill-rounds K]" >&2; exit 2 ;;
    esac
done
if [ ! -x "$bin/registry-load" ]; then
    cmake --build "$(dirname "$bin")" --target registry-load
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
LUMEXO_HOME="$home" "$bin/registry-load" run "${args[@]}"
