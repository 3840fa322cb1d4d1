#!/usr/bin/env bash
# Makes the Debian package from a finished build and checks it as a distribution would: lintian
# reports no error, the package holds the programs, the manual pages and the desktop entries, and
# man, desktop-file-validate and appstreamcli accept what it holds. When the web site has been
# built (build-web/site), it is packed beside the package as a zip for static hosting.
#   bash scripts/package.sh [BUILD_DIR]     (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
fail() {
  echo "package: $*" >&2
  exit 1
}
[ -f "$build/CPackConfig.cmake" ] || fail "build $build first (bash scripts/test.sh)"
bash scripts/install-deps.sh

(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$build/picture-show_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

root_flag=()
[ "$(id -u)" -eq 0 ] && root_flag=(--allow-root)
lintian "${root_flag[@]}" "$deb" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
grep -q '^E:' "$work/lintian" && fail "lintian reports errors on $deb"

dpkg-deb -c "$deb" >"$work/listing"
for file in bin/picture-show bin/picture-show-setup bin/picture-show-capture \
  libexec/picture-show/show libexec/picture-show/setup libexec/picture-show/capture \
  share/man/man6/picture-show.6.gz share/man/man6/picture-show-setup.6.gz \
  share/man/man6/picture-show-capture.6.gz share/applications/org.pictureshow.PictureShow.desktop \
  share/metainfo/org.pictureshow.PictureShow.metainfo.xml; do
  grep -q " \./usr/$file\$" "$work/listing" || fail "the package lacks /usr/$file"
done

dpkg-deb -x "$deb" "$work/tree"
desktop-file-validate "$work"/tree/usr/share/applications/*.desktop || fail "desktop-file-validate failed"
appstreamcli validate --no-net "$work"/tree/usr/share/metainfo/*.metainfo.xml ||
  fail "appstreamcli validate failed"
for page in "$work"/tree/usr/share/man/man6/*.6.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $(basename "$page"): $warnings"
done
echo "package: $deb passes lintian, desktop-file-validate, appstreamcli and man"

if [ -f build-web/site/index.html ]; then
  zip=picture-show-web_$version.zip
  rm -f "$build/$zip"
  (cd build-web/site && cmake -E tar cf "$work/$zip" --format=zip -- *)
  cmake -E tar tf "$work/$zip" | grep -qx 'show.wasm' || fail "the web zip lacks show.wasm"
  mv "$work/$zip" "$build/$zip"
  echo "package: the web site is packed in $build/$zip"
fi
