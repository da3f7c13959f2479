#!/usr/bin/env bash
# Builds OpenSSL and libssh for 64-bit Windows (MinGW-w64) from Debian's own source packages into
# one prefix (default build/windows-deps), static libraries only. A stamp (versions, flags,
# compiler) written last makes an unchanged tree skip the work; anything else rebuilds from scratch.
#   scripts/windows-deps.sh [PREFIX]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# The one place the versions are pinned: bookworm main, whose source files the mirror serves (the
# security suite's are not).
OPENSSL_VERSION=3.0.20-1~deb12u2
LIBSSH_VERSION=0.10.6-0+deb12u2

prefix="${1:-${VELMORA_WINDOWS_DEPS:-$root/build/windows-deps}}"
mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd)"
work="$prefix.src"
jobs=2
host=x86_64-w64-mingw32

openssl_flags="mingw64 no-shared no-tests --libdir=lib"
libssh_flags="-DBUILD_SHARED_LIBS=OFF -DWITH_GSSAPI=OFF -DWITH_EXAMPLES=OFF -DUNIT_TESTING=OFF \
-DCLIENT_TESTING=OFF -DWITH_ZLIB=OFF -DWITH_PCAP=OFF -DWITH_SYMBOL_VERSIONING=OFF -DWITH_NACL=OFF"
# The libraries a program linking the static libssh needs besides it, in link order.
libssh_needs="-lssl -lcrypto -lws2_32 -liphlpapi -lcrypt32 -lbcrypt -lpthread"

stamp="$prefix/READY"
wanted="openssl $OPENSSL_VERSION: $openssl_flags
libssh $LIBSSH_VERSION: $libssh_flags
libssh needs: $libssh_needs
toolchain: $(sha256sum "$root/cmake/mingw-w64-x86_64.cmake" | cut -d' ' -f1)
compiler: $($host-gcc-posix --version | head -n 1)"

# One build at a time per prefix; a second caller waits and then finds the stamp.
exec 9>"$prefix.lock"
flock 9
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  echo "windows-deps: up to date in $prefix"
  exit 0
fi
echo "windows-deps: building OpenSSL $OPENSSL_VERSION and libssh $LIBSSH_VERSION into $prefix"
rm -rf "$work" "${prefix:?}"/{bin,include,lib,lib64,share,READY}
mkdir -p "$work"

# apt-get source needs a deb-src entry; add one for the mirror and suite apt already uses.
if ! apt-cache showsrc "openssl=$OPENSSL_VERSION" 2>/dev/null | grep -q "^Version: $OPENSSL_VERSION\$"; then
  sources=/etc/apt/sources.list.d/velmora-src.sources
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  uri="$(grep -h -m1 -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' | head -n 1)"
  if [ -z "$uri" ]; then
    uri="$(grep -h -m1 -E '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}' | head -n 1)"
  fi
  suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "${uri:-http://deb.debian.org/debian}" "$suite" | $sudo tee "$sources" >/dev/null
  $sudo apt-get update -qq
fi

cd "$work"
# As root apt fetches unsandboxed (a warning only); the files are checked against the signed index.
apt-get source -qq "openssl=$OPENSSL_VERSION" "libssh=$LIBSSH_VERSION" 2>&1 | grep -v -e "unsandboxed" -e "^dpkg-source: info" || true
openssl_src="$(find "$work" -maxdepth 1 -type d -name 'openssl-*' | head -n 1)"
libssh_src="$(find "$work" -maxdepth 1 -type d -name 'libssh-*' | head -n 1)"
[ -d "$openssl_src" ] && [ -d "$libssh_src" ] || { echo "windows-deps: source packages missing" >&2; exit 1; }

# OpenSSL: only the libraries and headers (no programs, no tests, no manual).
(
  cd "$openssl_src"
  # shellcheck disable=SC2086
  CC=gcc-posix CXX=g++-posix ./Configure $openssl_flags --cross-compile-prefix=$host- --prefix="$prefix" \
    --openssldir="$prefix/ssl" >"$work/openssl-configure.log"
  make -j"$jobs" build_libs >"$work/openssl-build.log" 2>&1 || { tail -n 40 "$work/openssl-build.log" >&2; exit 1; }
  make install_dev >"$work/openssl-install.log" 2>&1 || { tail -n 40 "$work/openssl-install.log" >&2; exit 1; }
)

# libssh: the static client library on that OpenSSL.
(
  # shellcheck disable=SC2086
  cmake -S "$libssh_src" -B "$work/libssh-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DVELMORA_WINDOWS_DEPS="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DOPENSSL_ROOT_DIR="$prefix" -DOPENSSL_USE_STATIC_LIBS=ON \
    $libssh_flags >"$work/libssh-configure.log" 2>&1 || { tail -n 40 "$work/libssh-configure.log" >&2; exit 1; }
  cmake --build "$work/libssh-build" -j "$jobs" >"$work/libssh-build.log" 2>&1 ||
    { tail -n 40 "$work/libssh-build.log" >&2; exit 1; }
  cmake --install "$work/libssh-build" >"$work/libssh-install.log" 2>&1
)

# The prefix holds static libraries only: its libssh.pc says so, so that a plain pkg-config query
# gives what linking needs (and the headers' static declarations).
pc="$prefix/lib/pkgconfig/libssh.pc"
[ -f "$pc" ] || pc="$(find "$prefix" -name libssh.pc | head -n 1)"
sed -i -e "s|^Libs:.*|Libs: -L\${libdir} -lssh $libssh_needs|" \
  -e "s|^Cflags:.*|Cflags: -I\${includedir} -DLIBSSH_STATIC=1|" "$pc"

rm -rf "$work"
printf '%s\n' "$wanted" >"$stamp.tmp"
mv "$stamp.tmp" "$stamp"
echo "windows-deps: ready in $prefix"
