#!/usr/bin/env bash
# Builds libopenmpt for WebAssembly from Debian's source package, once, into a cache folder:
#   bash scripts/build-openmpt-wasm.sh [CACHE]     (default: build-web/cache)
# Afterwards CACHE/openmpt/lib/libopenmpt.a and CACHE/openmpt/include/libopenmpt/ are there; a
# second run finds them and does nothing. Every optional codec, zlib and the player are left out:
# the show needs only the module loader and the mixer. The library catches its own exceptions
# inside, so it is built with them on (and the program links with catching on).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="$(realpath -m "${1:-$root/build-web/cache}")"
prefix="$cache/openmpt"
if [ -f "$prefix/lib/libopenmpt.a" ] && [ -f "$prefix/include/libopenmpt/libopenmpt.h" ]; then
  exit 0
fi
# shellcheck source=scripts/emscripten-env.sh
source "$root/scripts/emscripten-env.sh"

work="$cache/openmpt-src"
rm -rf "$work"
mkdir -p "$work"
echo "build-openmpt-wasm: fetching Debian's libopenmpt source into $work"
(cd "$work" && apt-get source -qq libopenmpt >"$work/source.log" 2>&1) ||
  { cat "$work/source.log"; echo "build-openmpt-wasm: needs a deb-src entry (bash scripts/install-deps.sh)"; exit 1; }
src="$(ls -d "$work"/libopenmpt-*/ | head -n 1)"

echo "build-openmpt-wasm: building (about three minutes)"
cd "$src"
# Its config.sub knows no emscripten host; a plain wasm32 triple goes through.
emconfigure ./configure --host=wasm32-unknown-linux --prefix="$prefix" \
  --disable-shared --enable-static \
  --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
  --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
  --without-pulseaudio --without-portaudio --without-portaudiocpp --without-sdl2 \
  --without-sndfile --without-flac \
  CXXFLAGS="-O2 -fexceptions" CFLAGS="-O2" >"$work/configure.log" 2>&1 ||
  { tail -n 30 "$work/configure.log"; exit 1; }
emmake make -j"${JOBS:-8}" >"$work/make.log" 2>&1 || { tail -n 30 "$work/make.log"; exit 1; }
emmake make install >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log"; exit 1; }
rm -rf "$work"
echo "build-openmpt-wasm: done, $prefix/lib/libopenmpt.a"
