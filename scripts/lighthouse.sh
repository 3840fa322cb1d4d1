#!/usr/bin/env bash
# Scores the built site (build-web/site, from scripts/web.sh --build-only) with Lighthouse 12.2.3,
# its mobile default, served by a plain static server on a free port; prints the four category
# scores and the main timings, and leaves the report in build-web/lighthouse/report.json.
# Optional, and not part of CI: it fetches Lighthouse from the npm registry once.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build-web/site/index.html ] || { echo "lighthouse.sh: build the site first (scripts/web.sh --build-only)" >&2; exit 1; }
tool=build-web/lighthouse
if [ ! -x "$tool/node_modules/.bin/lighthouse" ]; then
  mkdir -p "$tool"
  (cd "$tool" && npm install --no-audit --no-fund --loglevel=error --prefix . lighthouse@12.2.3)
fi
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site >/dev/null 2>&1 &
server=$!
profile=$(mktemp -d)
trap 'kill $server 2>/dev/null; rm -rf "$profile"' EXIT
sleep 1
sandbox=
[ "$(id -u)" -ne 0 ] || sandbox=--no-sandbox
CHROME_PATH=${CHROMIUM:-/usr/bin/chromium} "$tool/node_modules/.bin/lighthouse" "http://127.0.0.1:$port/" \
  --quiet --output=json --output-path="$tool/report.json" \
  --chrome-flags="--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking --disable-component-update --disable-sync $sandbox --user-data-dir=$profile"
node -e '
const report = require(process.argv[1]);
for (const [name, category] of Object.entries(report.categories)) {
  console.log(`${name}: ${Math.round(category.score * 100)}`);
}
for (const audit of ["first-contentful-paint", "largest-contentful-paint", "total-blocking-time",
                     "cumulative-layout-shift", "speed-index"]) {
  console.log(`  ${audit}: ${report.audits[audit].displayValue}`);
}' "$PWD/$tool/report.json"
