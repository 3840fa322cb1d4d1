#!/usr/bin/env bash
# Builds the show for web browsers into build-web/ and serves the site, build-web/site:
#   bash scripts/web.sh               installs what is missing, builds, serves http://127.0.0.1:8080/
#   bash scripts/web.sh --port N      the same on port N
#   bash scripts/web.sh --build-only  only builds
# The site is static files: any web server can host build-web/site as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
port=8080
serve=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) serve=0 ;;
    --port)
      [ $# -ge 2 ] || { echo "web.sh: --port needs a number" >&2; exit 2; }
      port="$2"
      shift
      ;;
    *) echo "web.sh: unknown option $1 (--build-only, --port N)" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/install-deps.sh
# The bundled content is what the native build generates.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target content_pictures content_fixtime content_song capture songgen
# The site's own "MIDAS.CFG" is the default one, whatever setup wrote into build/content, and its
# poster is the title frame as capture renders it.
rm -rf build-web/defaults build-web/poster
mkdir -p build-web/defaults
build/tools/songgen/songgen build-web/defaults
(cd build/content && ../capture /M --quiet --png-at 900 --aspect --out ../../build-web/poster)
bash scripts/build-openmpt-wasm.sh build-web/cache
source scripts/emscripten-env.sh
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DSHOW_WERROR=ON \
  -DSHOW_OPENMPT_WASM="$PWD/build-web/cache/openmpt" -DSHOW_WEB_CONTENT="$PWD/build/content" \
  -DSHOW_WEB_DEFAULTS="$PWD/build-web/defaults" \
  -DSHOW_WEB_POSTER="$PWD/build-web/poster/frame-00900.png" >/dev/null
cmake --build build-web
echo "web.sh: the site is in build-web/site"
[ $serve -eq 1 ] || exit 0
echo "Serving the show at http://127.0.0.1:$port/ (Ctrl-C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
