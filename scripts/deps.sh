#!/usr/bin/env bash
# Installs the Debian 12 packages the library, its tests, its demo and its fuzz targets
# (clang with libFuzzer and the sanitizer runtimes) need. gSOAP: soapcpp2 (gsoap) generates
# the discovery serializers, dpkg-dev unpacks the gsoap source package whose runtime the
# build compiles in (cmake fetches it), and libgsoap-dev is only for the test hosts that
# bring SOAP code of their own. lintian checks the Debian packages.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake pkg-config ca-certificates dpkg-dev \
  libcurl4-openssl-dev libcjson-dev libmicrohttpd-dev rapidjson-dev \
  libgtest-dev libgmock-dev googletest \
  gsoap libgsoap-dev \
  iproute2 clang-14 libclang-rt-14-dev lintian >/dev/null
