#!/usr/bin/env bash
# Installs what is missing, builds `show` and its default content, and plays the show.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
cd build/content
exec ../show "$@"
