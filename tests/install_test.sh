#!/usr/bin/env bash
# Installs the build with DESTDIR into a temporary folder, moves the staged tree elsewhere, and
# runs the installed launchers there with a fresh HOME: the user's show folder is made with the
# default content, the installed capture gives the build's own trace, a file of the user's in the
# folder is used and kept, and a deleted one comes back.
#   install_test.sh BUILD_DIR BUILD_CAPTURE
set -euo pipefail
build=$1
build_capture=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "install_test: $*" >&2
  exit 1
}

DESTDIR=$work/stage cmake --install "$build" --prefix /usr >/dev/null
# Moved after installing, so nothing can lean on where it was staged.
mv "$work/stage" "$work/moved"
root=$work/moved/usr
for file in bin/picture-show bin/picture-show-setup bin/picture-show-capture \
  libexec/picture-show/show libexec/picture-show/setup libexec/picture-show/capture \
  share/picture-show/content/MIDAS.CFG share/picture-show/content/KORVANE.MOD \
  share/picture-show/content/fixtime.dat share/picture-show/content/tkv.256 \
  share/picture-show/content/fonts.pcx share/picture-show/content/earths.pcx \
  share/man/man6/picture-show.6.gz share/man/man6/picture-show-setup.6.gz \
  share/man/man6/picture-show-capture.6.gz \
  share/applications/org.pictureshow.PictureShow.desktop \
  share/applications/picture-show-setup.desktop \
  share/metainfo/org.pictureshow.PictureShow.metainfo.xml \
  share/icons/hicolor/48x48/apps/picture-show.png share/doc/picture-show/copyright; do
  [ -f "$root/$file" ] || fail "not installed: $file"
done
pictures=$(find "$root/share/picture-show/content" -name '*.pcx' | wc -l)
[ "$pictures" -eq 41 ] || fail "$pictures PCX files installed, not the 40 pictures and fonts.pcx"
# The default "MIDAS.CFG": everything automatic, 44100 Hz, mode 0.
[ "$(od -An -tx1 "$root/share/picture-show/content/MIDAS.CFG" | tr -d ' \n')" = \
  ffffffffffffffffffff44ac0000 ] || fail "the installed MIDAS.CFG is not the default"
grep -q "$build" "$root"/bin/picture-show* && fail "a launcher names the build tree"

mkdir "$work/home" "$work/here"
export HOME=$work/home
unset XDG_DATA_HOME
folder=$HOME/.local/share/picture-show
cd "$work/here"
"$root/bin/picture-show-capture" /M --until 1000 --trace t --quiet ||
  fail "the installed capture failed"
[ -d "$folder" ] || fail "no show folder at $folder"
diff -r "$root/share/picture-show/content" "$folder" >/dev/null ||
  fail "the show folder does not hold the default content"
[ -f t ] || fail "capture's relative --trace was not written where it was started"
# So is every other path option that capture names (the show folder has no sub/).
mkdir sub
"$root/bin/picture-show-capture" /M --until 1000 --subtitles sub/w.vtt --quiet ||
  fail "the installed capture failed with --subtitles"
[ -f sub/w.vtt ] || fail "capture's relative --subtitles was not written where it was started"
(cd "$build/content" && "$build_capture" /M --until 1000 --trace "$work/build.trace" --quiet)
cmp -s t "$work/build.trace" || fail "the installed trace differs from the build tree's"

"$root/bin/picture-show" --help >"$work/help" || fail "picture-show --help failed"
grep -q "/M" "$work/help" || fail "picture-show --help printed no usage"

# The user's own title palette stands in for the default one, and later runs keep it; so they do
# when it is named in other letters. A deleted file comes back.
head -c 768 /dev/zero >"$folder/tkv.256"
"$root/bin/picture-show-capture" /M --until 1000 --trace "$work/own.trace" --quiet
cmp -s "$work/own.trace" "$work/build.trace" && fail "the user's own tkv.256 was not used"
cmp -s "$folder/tkv.256" <(head -c 768 /dev/zero) || fail "a later run replaced the user's file"
mv "$folder/tkv.256" "$folder/TKV.256"
rm "$folder/KORVANE.MOD"
"$root/bin/picture-show" --help >/dev/null
[ -e "$folder/tkv.256" ] && fail "a default was added beside the user's TKV.256"
cmp -s "$folder/KORVANE.MOD" "$root/share/picture-show/content/KORVANE.MOD" ||
  fail "a deleted default file did not come back"
compgen -G "$folder/.*.partial.*" >/dev/null && fail "a partial copy was left in the show folder"

# XDG_DATA_HOME places the folder when it is absolute; a relative one is ignored.
XDG_DATA_HOME=$work/data "$root/bin/picture-show" --help >/dev/null
[ -f "$work/data/picture-show/KORVANE.MOD" ] || fail "no show folder under XDG_DATA_HOME"
HOME=$work/other XDG_DATA_HOME=relative "$root/bin/picture-show" --help >/dev/null
[ -f "$work/other/.local/share/picture-show/KORVANE.MOD" ] ||
  fail "a relative XDG_DATA_HOME was not ignored"
[ -e relative ] && fail "a relative XDG_DATA_HOME was used"

# Without a place for the folder, or with a file in its way, one line and exit code 1.
for case in nohome blocked; do
  if [ $case = nohome ]; then
    (unset HOME; "$root/bin/picture-show" --help) >/dev/null 2>"$work/err" && status=0 || status=$?
  else
    mkdir -p "$work/blocked/.local/share" && touch "$work/blocked/.local/share/picture-show"
    HOME=$work/blocked "$root/bin/picture-show" --help >/dev/null 2>"$work/err" && status=0 ||
      status=$?
  fi
  [ "$status" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] ||
    fail "$case: exit code $status and $(wc -l <"$work/err") lines, not 1 and 1"
done

# Installed for one user under ~/.local, the content lies inside the show folder's own place.
mkdir "$work/user"
cmake --install "$build" --prefix "$work/user/.local" >/dev/null
HOME=$work/user "$work/user/.local/bin/picture-show" --help >/dev/null
cmp -s "$work/user/.local/share/picture-show/fonts.pcx" "$root/share/picture-show/content/fonts.pcx" ||
  fail "installed under ~/.local, the show folder did not get the default content"
echo "install_test: 1 passed, 0 failed"
