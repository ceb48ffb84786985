#!/usr/bin/env bash
# Installs the packages, builds the library, starts the simulated device posting a vehicle
# passage every two seconds, and runs the lane example against it for a few passages:
# login, pictures written to files, gate opened for the allowed plate, LED text, logout.
set -euo pipefail
cd "$(dirname "$0")/.."
port=8082
./scripts/deps.sh   # apt-get install of the build, test and simulator packages
# The first configure also fetches Debian's gsoap source package into build/deps, whose
# runtime the library compiles in.
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target quelmar_lane quelmar-devsim

devsim=build/tests/quelmar-devsim
if [ ! -x "$devsim" ]; then
  echo "demo.sh: $devsim was not built (the demo needs QUELMAR_TESTS=ON)" >&2
  exit 1
fi
log=$(mktemp)
"$devsim" --port "$port" --passages 2 --plates QM1234,ZX9876 >/dev/null 2>"$log" &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -f "$log"' EXIT

# Up to ten seconds for the device to listen; it may also have died (port taken).
listening=no
for _ in $(seq 100); do
  if ! kill -0 "$sim" 2>/dev/null; then
    break
  fi
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    listening=yes
    break
  fi
  sleep 0.1
done
if [ "$listening" != yes ]; then
  echo "demo.sh: the simulated device does not listen on 127.0.0.1:$port" >&2
  cat "$log" >&2
  exit 1
fi
echo "simulated device listening on 127.0.0.1:$port"

mkdir -p build/demo-pictures
./build/quelmar_lane --port "$port" --allow QM1234 --out build/demo-pictures --passages 4 --seconds 60
