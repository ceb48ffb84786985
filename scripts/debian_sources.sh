#!/usr/bin/env bash
# Fetches Debian source packages, unpacked, into DEST/src (once: a package fetched before
# is kept), through a source list of our own under DEST/apt: the machine's apt
# configuration is read, never changed. Usage: debian_sources.sh DEST PACKAGE...
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 DEST PACKAGE..." >&2; exit 2; }
dest=$(realpath -m "$1")
shift
log() { printf '[debian_sources.sh %(%T)T] %s\n' -1 "$*"; }

missing=()
for pkg in "$@"; do
  [ -f "$dest/src/.$pkg.fetched" ] || missing+=("$pkg")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

command -v dpkg-source >/dev/null ||
  { echo "debian_sources.sh: dpkg-source is missing (apt-get install dpkg-dev)" >&2; exit 1; }
apt=$dest/apt
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$dest/src"
for src in /etc/apt/sources.list.d/*.sources; do
  [ -f "$src" ] && sed 's/^Types:.*$/Types: deb-src/' "$src" >"$apt/sources.list.d/$(basename "$src")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt/sources.list.d/main.list"
fi
opts=(-o Dir::Etc::sourcelist=/dev/null -o "Dir::Etc::sourceparts=$apt/sources.list.d"
      -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
log "fetching the source packages of ${missing[*]} into $dest/src"
apt-get "${opts[@]}" update -qq
for pkg in "${missing[@]}"; do
  # What a broken earlier fetch left is unpacked anew.
  find "$dest/src" -maxdepth 1 -name "$pkg[-_][0-9]*" -exec rm -rf {} +
  (cd "$dest/src" && apt-get "${opts[@]}" source -qq "$pkg") >>"$dest/sources.log" 2>&1 ||
    { echo "debian_sources.sh: fetching $pkg failed; the end of $dest/sources.log:" >&2
      tail -n 20 "$dest/sources.log" >&2; exit 1; }
  touch "$dest/src/.$pkg.fetched"
done
