#!/usr/bin/env bash
# Builds the Debian packages, unpacks them into a scratch root, checks the layout, the
# packages' dependencies (none on gSOAP) and the library's exports, builds the examples
# against the unpacked files through pkg-config and through find_package, and runs the lane
# example against the unpacked simulated device.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C   # readelf's and dpkg's texts are read below, in their untranslated form
src=$PWD
build=${QUELMAR_PACKAGE_BUILD:-build-package}
jobs=$(nproc)
scratch=$(mktemp -d)
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "package_check: $*" >&2; exit 1; }

# Only what the packages hold is built; the install step then needs nothing else. With
# debug information, which the packages carry apart in their -dbgsym packages.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j "$jobs" --target QUELMARSDK ZODuvavi REZA_Duruvo VEZeru quelmar-devsim
rm -rf "$build/debs"
(cd "$build" && cpack -G DEB -B "$PWD/debs" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$build"/debs/*.deb)
[ "${#debs[@]}" -eq 3 ] || fail "expected three packages, got: ${debs[*]}"

root=$scratch/root
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$root"
done

# The layout: libraries in the multiarch folder, the stand-ins in the library's private one.
lib=$root/usr/lib/$(dpkg-architecture -f -qDEB_HOST_MULTIARCH)
standins=$lib/quelmarsdk/stand-ins
[ -f "$lib/libQUELMARSDK.so.$(sed -n 's/^project(QUELMARSDK VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
  fail "no libQUELMARSDK.so.X.Y.Z in ${lib#"$root"}"
for f in "$root/usr/include/QUELMARSDK.h" "$lib/libQUELMARSDK.so" "$lib/libQUELMARSDK.so.3" \
         "$standins/libZODuvavi.so" "$standins/libREZA_Duruvo.so" "$standins/libVEZeru.so" \
         "$lib/pkgconfig/quelmarsdk.pc" "$lib/cmake/QUELMARSDK/QUELMARSDKConfig.cmake" "$root/usr/bin/quelmar-devsim"; do
  [ -e "$f" ] || fail "missing ${f#"$root"}"
done
[ -L "$lib/libQUELMARSDK.so" ] && [ -L "$lib/libQUELMARSDK.so.3" ] || fail "the library's names are not symlinks"
readelf -d "$lib/libQUELMARSDK.so.3" | grep -q 'SONAME.*\[libQUELMARSDK\.so\.3\]' || fail "SONAME is not libQUELMARSDK.so.3"
"$root/usr/bin/quelmar-devsim" --help | grep -q -- '--pictures' || fail "quelmar-devsim --help"

# As Debian ships a package: its copyright and changelog, its programs and libraries
# stripped with their debug information in its -dbgsym package, and no error from lintian.
for deb in "${debs[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  for f in copyright changelog.Debian.gz; do
    dpkg-deb -c "$deb" | grep " \./usr/share/doc/$name/$f\$" >/dev/null || fail "$name lacks /usr/share/doc/$name/$f"
  done
  while read -r file; do
    file=$root/${file#./}
    [ -f "$file" ] && [ ! -L "$file" ] && head -c 4 "$file" | grep -q ELF || continue
    if readelf -S "$file" | grep -qE '\.debug_info|\.symtab'; then
      fail "${file#"$root"} is not stripped"
    fi
    id=$(readelf -n "$file" | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
    ddeb=$(find "$build/debs" -name "$name-dbgsym_*.ddeb" | head -1)
    [ -n "$id" ] && [ -n "$ddeb" ] || fail "${file#"$root"}: no build ID or no $name-dbgsym package"
    dpkg-deb -c "$ddeb" | grep "/usr/lib/debug/\.build-id/${id:0:2}/${id:2}\.debug\$" >/dev/null ||
      fail "$name-dbgsym lacks the debug information of ${file#"$root"}"
  done < <(dpkg-deb -c "$deb" | awk '{print $6}')
done
command -v lintian >/dev/null || fail "lintian is missing (scripts/deps.sh installs it)"
lintian --tag-display-limit 0 "${debs[@]}" >"$scratch/lintian.out" 2>&1 || true
if grep -q '^E: ' "$scratch/lintian.out"; then
  grep '^E: ' "$scratch/lintian.out" >&2
  fail "lintian reports errors"
fi

# gSOAP's runtime is inside the library: libquelmarsdk3 depends on no gSOAP package, and the
# library needs no gSOAP library and exports exactly the header's functions.
runtime_deb=$(find "$build/debs" -name 'libquelmarsdk3_*.deb' | head -1)
[ -n "$runtime_deb" ] || fail "no libquelmarsdk3 package"
if dpkg-deb -f "$runtime_deb" Depends | grep -qi gsoap; then
  fail "libquelmarsdk3 depends on a gSOAP package: $(dpkg-deb -f "$runtime_deb" Depends)"
fi
"$src/tests/soap_host/check_exports.sh" "$lib/libQUELMARSDK.so.3" "$root/usr/include/QUELMARSDK.h" >/dev/null ||
  fail "the packaged library's exports or needed libraries"

# Every library an installed program or library needs lies in the packages or in a
# package the holding package depends on.
cache=$(ldconfig -p)
for deb in "${debs[@]}"; do
  depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g')
  while read -r file; do
    file=$root/${file#./}
    [ -f "$file" ] && [ ! -L "$file" ] && head -c 4 "$file" | grep -q ELF || continue
    for needed in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      [ -e "$lib/$needed" ] || [ -e "$standins/$needed" ] && continue
      path=$(awk -v n="$needed" '$1 == n && /x86-64/ {print $NF}' <<<"$cache" | sed -n 1p)
      [ -n "$path" ] || fail "${file#"$root"} needs $needed, which this machine lacks"
      # Debian 12 has merged /usr: the package lists the file under /usr or under /.
      owner=$( (dpkg -S "$path" || dpkg -S "/usr$path" || dpkg -S "${path#/usr}") 2>/dev/null | sed -n '1s/:.*//p')
      [ -n "$owner" ] || fail "no package owns $path"
      grep -qx "$owner" <<<"$depends" || fail "$(basename "$deb") lacks a dependency on $owner (for $needed)"
    done
  done < <(dpkg-deb -c "$deb" | awk '{print $6}')
  for pkg in $depends; do
    case "$pkg" in libquelmarsdk*) continue ;; esac
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      fail "$(basename "$deb") depends on $pkg, which is not installed here"
  done
done

examples=$root/usr/share/doc/QUELMARSDK/examples
# Through pkg-config: the .pc names /usr; the sysroot puts the scratch root in front.
mkdir -p "$scratch/pc"
export PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$lib/pkgconfig
flags=$(pkg-config --cflags quelmarsdk)
libs=$(pkg-config --libs quelmarsdk)
unset PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_LIBDIR
for name in quelmar_demo quelmar_lane; do
  cc -std=c99 -Wall -Wextra -Werror $flags "$examples/$name.c" $libs -pthread -o "$scratch/pc/$name"
done
# Through find_package, as a host project outside this tree.
cmake -S "$src/tests/install" -B "$scratch/fp" -DCMAKE_PREFIX_PATH="$root/usr" \
  -DQUELMAR_EXAMPLES_DIR="$examples" >/dev/null
grep -q "QUELMARSDK_DIR:PATH=$root" "$scratch/fp/CMakeCache.txt" || fail "find_package found another QUELMARSDK"
cmake --build "$scratch/fp" -j "$jobs" >/dev/null

# The programs run on the unpacked library, against the unpacked simulated device.
export LD_LIBRARY_PATH=$lib
for exe in "$scratch/pc/quelmar_lane" "$scratch/fp/quelmar_lane"; do
  ldd "$exe" | grep -q "libQUELMARSDK.so.3 => $lib/" || fail "$exe does not load the unpacked library"
  ldd "$exe" | grep -q "not found" && fail "$exe: a library is not found"
done

# The maker's real library goes in front of its stand-in without a packaged file touched:
# put in the private folder, it is the one loaded, and every packaged file is as shipped.
maker=$lib/quelmarsdk/libZODuvavi.so
cp "$standins/libZODuvavi.so" "$maker"   # stands for the maker's library here
grep -q "libZODuvavi.so => $maker " <<<"$(ldd "$scratch/pc/quelmar_lane")" || fail "the library in front is not loaded"
for deb in "${debs[@]}"; do
  dpkg-deb -I "$deb" md5sums | (cd "$root" && md5sum --quiet -c -) || fail "a file of $(basename "$deb") changed"
done
rm "$maker"
grep -q "libZODuvavi.so => $standins/libZODuvavi.so " <<<"$(ldd "$scratch/pc/quelmar_lane")" ||
  fail "the stand-in is not loaded once the library in front is gone"
"$root/usr/bin/quelmar-devsim" --port 0 --passages 1 --plates QM1234,ZX9876 \
  >"$scratch/devsim.out" 2>"$scratch/devsim.err" &
sim=$!
for _ in $(seq 100); do
  port=$(head -1 "$scratch/devsim.out" 2>/dev/null || true)
  [ -n "$port" ] && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
[ -n "${port:-}" ] || { cat "$scratch/devsim.err" >&2; fail "the simulated device did not start"; }

"$scratch/fp/quelmar_demo" 127.0.0.1 "$port" >"$scratch/demo.out" || fail "quelmar_demo (find_package) failed"
mkdir -p "$scratch/pictures"
timeout 60 "$scratch/pc/quelmar_lane" --port "$port" --allow QM1234 --out "$scratch/pictures" \
  --passages 2 --seconds 40 >"$scratch/lane.out" || { cat "$scratch/lane.out" >&2; fail "quelmar_lane failed"; }
cat "$scratch/lane.out"
grep -q "QM1234: on the allow list .*gate opened" "$scratch/lane.out" || fail "the gate was not opened for QM1234"
grep -q "ZX9876: not on the allow list" "$scratch/lane.out" || fail "ZX9876 was let in"
grep -q "logged out" "$scratch/lane.out" || fail "quelmar_lane did not log out"
[ "$(find "$scratch/pictures" -name 'passage-*' | wc -l)" -eq 4 ] || fail "expected four pictures"
# A host's wrong password, refused by the simulated device as the device refuses it: the
# host sees the header's 11201.
if "$scratch/fp/quelmar_demo" 127.0.0.1 "$port" admin not-the-password >"$scratch/wrong.out" 2>/dev/null; then
  fail "a wrong password logged in"
fi
grep -q "QUELMAR_Login .*failed, last error 11201" "$scratch/wrong.out" ||
  fail "a wrong password gave: $(grep -o 'QUELMAR_Login .*' "$scratch/wrong.out" | head -1)"
echo "package_check: packages, layout, both builds and the lane run are good"
