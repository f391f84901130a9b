#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need (tools/packages.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update
# shellcheck disable=SC2046
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $(cat tools/packages.txt)
