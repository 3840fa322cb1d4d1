#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
#   bash scripts/test.sh             the normal build, in build/
#   bash scripts/test.sh --sanitize  the same with AddressSanitizer and UBSan, in build-asan/
# The normal run then builds the web site (build-web/) and runs the browser test in headless
# Chromium against the programs of build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=build
flags=(-DSHOW_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags+=(-DSHOW_SANITIZE=ON -DSHOW_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
[ "$dir" = build ] || exit 0
bash scripts/web.sh --build-only
(cd web && npm ci --no-audit --no-fund --loglevel=error && SHOW_NATIVE_BUILD="$PWD/../build" npm test)
