#!/usr/bin/env bash
# Installs the packages, builds the library and runs the example host.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)"
./build/quelmar_demo
