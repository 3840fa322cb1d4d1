#!/usr/bin/env bash
# Builds `show`, `setup` and the default content (no tests, no benchmarks) and plays the show in
# the content folder. The first run installs what is missing and configures the build; later runs
# start the show at once when the build is up to date. Arguments go to `show`, e.g. /M.
# SHOW_BUILD_DIR names another build folder than build/ (the tests use their own).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${SHOW_BUILD_DIR:-build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$build" -G Ninja >/dev/null
fi
echo "play.sh: building show, setup and the show's content (no tests); the show starts when they are built"
cmake --build "$build" --target show_app setup_app content_pictures content_fixtime content_song
cd "$build/content"
exec ../show "$@"
