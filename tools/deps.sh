#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl1-mesa-dev fonts-dejavu-core
  libcurl4-openssl-dev libxml2-dev libgumbo-dev libpcre2-dev duktape-dev
)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${packages[@]}"
