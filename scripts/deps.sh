#!/usr/bin/env bash
# Installs the Debian 12 packages the library, its tests, its demo and its fuzz targets
# (clang with libFuzzer and the sanitizer runtimes) need.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake pkg-config ca-certificates \
  libcurl4-openssl-dev libcjson-dev libmicrohttpd-dev rapidjson-dev \
  libgtest-dev libgmock-dev googletest \
  gsoap libgsoap-dev \
  iproute2 clang-14 libclang-rt-14-dev >/dev/null
