#!/usr/bin/env bash
# Cross-builds show.exe, setup.exe and capture.exe for 64-bit Windows with Debian's mingw-w64.
#   bash scripts/build-windows.sh
# Installs what is missing, builds SDL2, libopenmpt, libpng and libdeflate static from their
# Debian source packages once into build-win/cache, generates the default content with a native
# build in build-win/host, cross-builds the programs in build-win/cross, and leaves
# build-win/dist (the programs, the content, README.txt), build-win/picture-show-windows.zip and
# build-win/picture-show-installer.exe. JOBS sets the parallel build jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-win
cache=$out/cache
prefix=$cache/prefix
jobs=${JOBS:-4}
triplet=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64.cmake

step() { echo "build-windows: $*"; }

# Runs a build step with its output in a log, shown only when the step fails.
quietly() {
  local log=$out/last-step.log
  mkdir -p "$out"
  "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "build-windows: failed: $*" >&2; exit 1; }
}

install_missing() {
  bash scripts/install-deps.sh
  local packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
                  wine64 nsis zip dpkg-dev)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  step "installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo -n)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# Unpacks the upstream tarball of a Debian source package into $cache/src/<package> (once).
# A security update's source can be gone from the mirror before its binary is, so the
# release's own version is the fallback.
fetch_source() {
  local package=$1 dir=$cache/src/$1
  [ -f "$dir/.unpacked" ] && return 0
  rm -rf "$dir" && mkdir -p "$dir/download"
  (cd "$dir/download" &&
    { apt-get source --download-only -qq "$package" >/dev/null 2>&1 ||
      apt-get source --download-only -qq "$package/$(. /etc/os-release && echo "$VERSION_CODENAME")" \
        >/dev/null 2>&1; } &&
    ls ./*.orig.tar.* >/dev/null) || { echo "build-windows: cannot fetch the source of $package" >&2; exit 1; }
  tar -xf "$dir"/download/*.orig.tar.* -C "$dir" --strip-components=1
  rm -rf "$dir/download"
  touch "$dir/.unpacked"
}

cmake_library() {
  local package=$1; shift
  quietly cmake -S "$cache/src/$package" -B "$cache/build/$package" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSHOW_WINDOWS_DEPS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  quietly cmake --build "$cache/build/$package" -j "$jobs"
  quietly cmake --install "$cache/build/$package"
}

build_libraries() {
  mkdir -p "$prefix"
  if [ ! -f "$prefix/.sdl2" ]; then
    step "building SDL2 (static)"
    fetch_source libsdl2
    cmake_library libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
    touch "$prefix/.sdl2"
  fi
  if [ ! -f "$prefix/.deflate" ]; then
    step "building libdeflate (static)"
    fetch_source libdeflate
    # This version builds with its own Makefile, names its static archive for MSVC on Windows,
    # and installs no .pc file for it.
    quietly make -C "$cache/src/libdeflate" -j "$jobs" CC=$triplet-gcc-posix \
      AR=$triplet-gcc-ar-posix CFLAGS=-O2 libdeflatestatic.lib
    mkdir -p "$prefix/lib" "$prefix/include"
    cp "$cache/src/libdeflate/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
    cp "$cache/src/libdeflate/libdeflate.h" "$prefix/include/"
    touch "$prefix/.deflate"
  fi
  if [ ! -f "$prefix/.png" ]; then
    step "building libpng (static)"
    fetch_source libpng1.6
    cmake_library libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
      -DZLIB_LIBRARY=/usr/$triplet/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triplet/include
    touch "$prefix/.png"
  fi
  if [ ! -f "$prefix/.openmpt" ]; then
    step "building libopenmpt (static)"
    fetch_source libopenmpt
    local build=$cache/build/libopenmpt
    rm -rf "$build" && mkdir -p "$build"
    # -O2 without -g: the default debug information makes a 100 MB program.
    (cd "$build" &&
      quietly "$cache/src/libopenmpt/configure" --host=$triplet --prefix="$prefix" \
        CC=$triplet-gcc-posix CXX=$triplet-g++-posix CFLAGS=-O2 CXXFLAGS=-O2 \
        --disable-shared --enable-static --disable-openmpt123 --disable-examples \
        --disable-tests --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg \
        --without-vorbis --without-vorbisfile --without-portaudio --without-portaudiocpp \
        --without-pulseaudio --without-sndfile --without-flac &&
      quietly make -j "$jobs" && quietly make install)
    touch "$prefix/.openmpt"
  fi
}

# The content, and the Linux programs the Windows ones are compared with, from a native build.
build_host() {
  step "building the content and the Linux programs natively (build-win/host)"
  quietly cmake -S . -B "$out/host" -G Ninja -DSHOW_BENCH=OFF
  quietly cmake --build "$out/host" -j "$jobs" --target content_pictures content_song \
    content_fixtime capture_app setup_app
}

build_programs() {
  step "cross-building show.exe, setup.exe and capture.exe (build-win/cross)"
  quietly cmake -S . -B "$out/cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DSHOW_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOW_WERROR=ON \
    -DSHOW_BENCH=OFF
  quietly cmake --build "$out/cross" -j "$jobs" --target show_app setup_app capture_app
}

# build-win/dist: the programs beside the content, as the show reads its files from the folder
# it runs in; then the zip (one folder) and the installer.
package() {
  step "packaging build-win/dist, picture-show-windows.zip and picture-show-installer.exe"
  rm -rf "$out/dist" "$out/package"
  mkdir -p "$out/dist" "$out/package"
  cp "$out"/cross/{show,setup,capture}.exe "$out/dist/"
  find "$out/host/content" -maxdepth 1 -type f ! -name '.*' -exec cp {} "$out/dist/" \;
  sed 's/$/\r/' packaging/windows/README.txt >"$out/dist/README.txt"
  local file
  local file headers
  for file in "$out"/dist/*.exe; do
    headers=$(x86_64-w64-mingw32-objdump -p "$file")
    grep -q '^Magic.*(PE32+)' <<<"$headers" ||
      { echo "build-windows: $(basename "$file") is not a 64-bit (PE32+) program" >&2; exit 1; }
    if grep 'DLL Name' <<<"$headers" |
        grep -viqE 'DLL Name: (kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|imm32|setupapi|version|winmm|msvcrt|rpcrt4)\.dll'; then
      echo "build-windows: $(basename "$file") needs a DLL that Windows does not bring:" >&2
      grep 'DLL Name' <<<"$headers" >&2
      exit 1
    fi
  done
  rm -f "$out/picture-show-windows.zip"
  ln -sfn ../dist "$out/package/picture-show"
  (cd "$out/package" && zip -qrX ../picture-show-windows.zip picture-show)
  (cd "$out/dist" && find . -type f | sed 's|^\./||' | sort |
    sed 's|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|') >"$out/package/uninstall-files.nsh"
  makensis -V2 -DDIST="$out/dist" -DOUTFILE="$out/picture-show-installer.exe" \
    -DFILELIST="$out/package/uninstall-files.nsh" packaging/windows/installer.nsi >/dev/null
}

install_missing
build_libraries
build_host
build_programs
package
step "done: build-win/dist, build-win/picture-show-windows.zip, build-win/picture-show-installer.exe"
