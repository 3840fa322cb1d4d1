#!/usr/bin/env bash
# Installs the Debian packages the project needs that are missing. As root it runs apt-get itself,
# otherwise through sudo when that works without a password, else it prints the one line to run.
# The web build also needs a deb-src entry for the same archive (libopenmpt's source package).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libopenmpt-dev libncurses-dev zlib1g-dev libdeflate-dev libpng-dev libfreetype-dev fonts-dejavu-core fonts-urw-base35
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev valgrind
  xvfb xauth xdotool tmux imagemagick ffmpeg xmp sox python3
  emscripten node-acorn chromium
  dpkg-dev lintian desktop-file-utils appstream man-db groff
)
# The web test's npm packages; a node that came with its own npm needs no Debian one.
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
need_sources=0
apt-get source --print-uris -qq libopenmpt >/dev/null 2>&1 || need_sources=1
[ ${#missing[@]} -eq 0 ] && [ $need_sources -eq 0 ] && exit 0

# Adds deb-src entries beside the deb entries of the Debian archive in use.
add_sources() {
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      >/etc/apt/sources.list.d/debian-src.sources
  elif [ -f /etc/apt/sources.list ]; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >/etc/apt/sources.list.d/debian-src.list
  fi
}

run_as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo "$@"
  else
    return 1
  fi
}

if ! run_as_root true; then
  if [ ${#missing[@]} -eq 0 ]; then
    # Only the web build's library source is out of reach; the native build has all it needs.
    echo "install-deps: for the web build, add deb-src entries for the Debian archive to" \
      "/etc/apt/sources.list.d (as root)" >&2
    exit 0
  fi
  echo "install-deps: run this once as root, then try again:"
  [ $need_sources -eq 1 ] && echo "  (add deb-src entries for the Debian archive to /etc/apt/sources.list.d)"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
if [ $need_sources -eq 1 ]; then
  echo "install-deps: adding deb-src entries for the Debian archive"
  run_as_root bash -c "$(declare -f add_sources); add_sources"
fi
run_as_root apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  run_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
