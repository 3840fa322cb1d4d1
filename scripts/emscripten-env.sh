# Sourced by the web build scripts. Emscripten's tools run under node and need Debian's node modules
# (acorn); a node on PATH that is not Debian's own does not look there, so NODE_PATH points there.
if ! command -v emcc >/dev/null; then
  echo "emscripten is missing: run bash scripts/install-deps.sh" >&2
  exit 1
fi
if [ -z "${NODE_PATH:-}" ]; then
  acorn_dir="$(dpkg -L node-acorn 2>/dev/null | grep -m 1 '/nodejs$' || true)"
  export NODE_PATH="${acorn_dir:-/usr/share/nodejs}"
fi
