#!/usr/bin/env bash
# Runs the Windows programs of build-win/dist under wine and checks them against the Linux ones
# of build-win/host (both made by scripts/build-windows.sh):
#   bash scripts/test-windows.sh
# Prints one line per check and then "windows tests: N passed, N failed"; exits 1 on a failure.
# Wine gets a private prefix and HOME in a temporary folder; its server and the Xvfb display are
# started here and ended by their process ids.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-win
dist=$out/dist
host=$out/host
for need in "$dist/show.exe" "$dist/setup.exe" "$dist/capture.exe" "$host/capture" "$host/setup" \
            "$out/picture-show-installer.exe"; do
  [ -e "$need" ] || { echo "test-windows: $need is missing: run scripts/build-windows.sh" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/picture-show-wine.XXXXXX")
export WINEPREFIX=$work/prefix HOME=$work/home WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree=;mshtml="
export SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
xvfb_pid=
wineserver_pid=
tmux_socket=$work/tmux.socket

finish() {
  tmux -S "$tmux_socket" kill-server 2>/dev/null
  [ -n "$wineserver_pid" ] && kill "$wineserver_pid" 2>/dev/null && wait "$wineserver_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

passed=0
failed=0
# check NAME FUNCTION: runs the function, which says why on failure, and counts the result.
check() {
  local name=$1 start=$SECONDS reason
  if reason=$("$2" 2>&1); then
    passed=$((passed + 1))
    echo "ok   $name ($((SECONDS - start)) s)"
  else
    failed=$((failed + 1))
    echo "FAIL $name ($((SECONDS - start)) s): ${reason:-no reason given}"
  fi
}

# A fresh copy of the programs and the content, as a user unpacks the zip.
fresh_run_folder() {
  local folder=$work/$1
  rm -rf "$folder" && cp -r "$dist" "$folder" && echo "$folder"
}

# Waits up to $2 seconds for the shell condition $1.
wait_until() {
  local deadline=$((SECONDS + $2))
  until eval "$1"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.2
  done
}

start_display() {
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  local number
  read -r -t 20 number <&"$fd" || { echo "test-windows: Xvfb did not start" >&2; exit 1; }
  exec {fd}<&-
  export DISPLAY=:$number
}

start_wine() {
  wineserver -f -p >/dev/null 2>&1 &
  wineserver_pid=$!
  wineboot -i >/dev/null 2>&1
}

trace_equals_golden() {
  local run
  run=$(fresh_run_folder trace) || return 1
  (cd "$run" && wine capture.exe /M /F --quiet --trace retrace.trace) || { echo "exit code $?"; return 1; }
  tr -d '\r' <"$run/retrace.trace" | cmp - <(gzip -dc tests/data/golden_retrace.trace.gz) ||
    { echo "the trace differs from tests/data/golden_retrace.trace.gz"; return 1; }
  (cd "$run" && wine capture.exe /M --quiet --trace fixtime.trace) || { echo "exit code $?"; return 1; }
  tr -d '\r' <"$run/fixtime.trace" | cmp - <(gzip -dc tests/data/golden_fixtime.trace.gz) ||
    { echo "the trace differs from tests/data/golden_fixtime.trace.gz"; return 1; }
}

stills_equal_linux() {
  local run times=500,3300,12000,30000
  run=$(fresh_run_folder stills) || return 1
  mkdir -p "$run/windows" "$run/linux"
  (cd "$run" && wine capture.exe /M --quiet --png-at "$times" --out windows --scale 2 \
    --contact-sheet windows/sheet.png --subtitles windows/words.vtt) ||
    { echo "capture.exe: exit code $?"; return 1; }
  (cd "$run" && "$host/capture" /M --quiet --png-at "$times" --out linux --scale 2 \
    --contact-sheet linux/sheet.png --subtitles linux/words.vtt) ||
    { echo "capture: exit code $?"; return 1; }
  local count
  count=$(find "$run/linux" -name '*.png' | wc -l)
  [ "$count" -eq 5 ] || { echo "$count pictures from Linux, not 4 stills and a sheet"; return 1; }
  diff -r "$run/linux" "$run/windows" || { echo "the stills, sheet or subtitles differ"; return 1; }
}

missing_ffmpeg_line() {
  local run code
  run=$(fresh_run_folder video) || return 1
  # Wine's PATH is Windows's own (system32 and the like), where there is no ffmpeg.exe.
  (cd "$run" && wine capture.exe /M --video show.mp4 --until 100 >stdout.txt 2>stderr.txt)
  code=$?
  tr -d '\r' <"$run/stderr.txt" >"$run/message.txt"
  [ "$code" -eq 1 ] || { echo "exit code $code, not 1"; return 1; }
  [ "$(wc -l <"$run/message.txt")" -eq 1 ] || { echo "not one line:"; cat "$run/message.txt"; return 1; }
  grep -q 'ffmpeg.exe' "$run/message.txt" || { echo "no ffmpeg.exe in: $(cat "$run/message.txt")"; return 1; }
  [ ! -e "$run/show.mp4" ] || { echo "a video was left"; return 1; }
}

# A stand-in ffmpeg (tests/windows/fake_ffmpeg.c) logs what each of its runs was fed: the
# Windows encoders, fresh runs of capture.exe, must feed it the same segments as the Linux ones.
video_segments_equal_linux() {
  local run tools=$work/ffmpeg
  run=$(fresh_run_folder video-segments) || return 1
  mkdir -p "$tools/linux" "$tools/windows" "$run/linux"
  gcc -O2 -o "$tools/linux/ffmpeg" tests/windows/fake_ffmpeg.c &&
    x86_64-w64-mingw32-gcc-posix -O2 -static -o "$tools/windows/ffmpeg.exe" \
      tests/windows/fake_ffmpeg.c || { echo "cannot build the stand-in ffmpeg"; return 1; }
  (cd "$run" && WINEPATH="$(winepath -w "$tools/windows")" \
    wine capture.exe --quiet --until 3000 --jobs 2 --video show.mp4) ||
    { echo "capture.exe: exit code $?"; return 1; }
  (cd "$run/linux" && cp ../*.pcx ../*.MOD ../*.CFG ../*.dat ../*.256 . &&
    PATH="$tools/linux:$PATH" "$host/capture" --quiet --until 3000 --jobs 2 --video show.mp4) ||
    { echo "capture: exit code $?"; return 1; }
  [ -s "$run/show.mp4" ] || { echo "no video was put in place"; return 1; }
  [ -z "$(find "$run" -maxdepth 1 -name '.capture-*')" ] || { echo "temporary files were left"; return 1; }
  [ "$(wc -l <"$run/linux/ffmpeg.log")" -eq 6 ] ||
    { echo "not 4 segments, the audio and the join:"; cat "$run/linux/ffmpeg.log"; return 1; }
  diff <(sort "$run/linux/ffmpeg.log") <(sort "$run/ffmpeg.log") ||
    { echo "ffmpeg was fed differently"; return 1; }
}

# The id of the show's window once it is mapped.
show_window() { xdotool search --onlyvisible --name '^show$' 2>/dev/null | head -n 1; }

# Esc to the window: focus it (there is no window manager to ask), then the key.
press_escape() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key --clearmodifiers Escape 2>/dev/null
}

show_window_title_and_escape() {
  local run pid window code colours
  run=$(fresh_run_folder window) || return 1
  (cd "$run" && exec wine show.exe /M) &
  pid=$!
  if ! wait_until '[ -n "$(show_window)" ]' 30; then
    kill "$pid" 2>/dev/null
    echo "no window named show appeared"
    return 1
  fi
  window=$(show_window)
  # The title fades in over its first seconds: wait for its colours (a loaded machine is slower).
  colours=0
  local deadline=$((SECONDS + 30))
  while [ "$colours" -lt 32 ] && [ $SECONDS -lt $deadline ]; do
    sleep 1
    import -window "$window" "$run/window.png" 2>/dev/null
    colours=$(convert "$run/window.png" -format %k info: 2>/dev/null || echo 0)
  done
  press_escape "$window"
  wait_until '! kill -0 $pid 2>/dev/null' 20 || { kill "$pid"; echo "Esc did not end the show"; return 1; }
  wait "$pid"
  code=$?
  [ "$code" -eq 0 ] || { echo "exit code $code, not 0"; return 1; }
  [ "$colours" -ge 32 ] || { echo "the window showed $colours colours, not the title"; return 1; }
}

show_plays_the_song() {
  local run pid window code
  run=$(fresh_run_folder song) || return 1
  (cd "$run" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=sound.raw exec wine show.exe) &
  pid=$!
  wait_until '[ -n "$(show_window)" ]' 30 || { kill "$pid"; echo "no window"; return 1; }
  window=$(show_window)
  sleep 6
  press_escape "$window"
  wait_until '! kill -0 $pid 2>/dev/null' 20 || { kill "$pid"; echo "Esc did not end the show"; return 1; }
  wait "$pid"
  code=$?
  [ "$code" -eq 0 ] || { echo "exit code $code, not 0"; return 1; }
  [ -s "$run/sound.raw" ] || { echo "no sound was written"; return 1; }
  # Silence is all zero bytes (16-bit) or all 0x80 (8-bit); the song is neither.
  [ "$(od -An -v -tx1 "$run/sound.raw" | tr -s ' ' '\n' | grep -vcE '^(00|80|)$')" -gt 1000 ] ||
    { echo "the sound written is silence"; return 1; }
}

# Ctrl+C in the console the show was started from is the console's quit event.
show_ends_on_ctrl_c() {
  local run session
  run=$(fresh_run_folder ctrl-c) || return 1
  session=c$RANDOM
  tmux -S "$tmux_socket" new-session -d -s "$session" -x 80 -y 25 -c "$run" \
    "wine show.exe /M; echo exit=\$?; sleep 60" || return 1
  wait_until '[ -n "$(show_window)" ]' 30 || { echo "no window"; return 1; }
  sleep 1
  tmux -S "$tmux_socket" send-keys -t "$session" C-c
  wait_until "tmux -S '$tmux_socket' capture-pane -p -t '$session' | grep -q 'exit='" 20 ||
    { echo "Ctrl+C did not end the show"; return 1; }
  tmux -S "$tmux_socket" capture-pane -p -t "$session" | grep -q 'exit=0' ||
    { echo "not exit code 0:"; tmux -S "$tmux_socket" capture-pane -p -t "$session"; return 1; }
  tmux -S "$tmux_socket" kill-session -t "$session"
}

# Runs a setup program in an 80x25 tmux pane in folder, types the keys one by one, and waits
# for it to end; the pane then shows exit=N.
run_setup_in_tmux() {
  local folder=$1 program=$2 keys=$3 session key
  session=s$RANDOM
  tmux -S "$tmux_socket" new-session -d -s "$session" -x 80 -y 25 -c "$folder" \
    "env BLASTER='A220 I7 D1 T4' $program; echo exit=\$?; sleep 60" || return 1
  wait_until "tmux -S '$tmux_socket' capture-pane -p -t '$session' | grep -q 'Select Sound Card'" 30 ||
    { echo "no dialog from $program:"; tmux -S "$tmux_socket" capture-pane -p -t "$session"; return 1; }
  for key in $keys; do
    tmux -S "$tmux_socket" send-keys -t "$session" "$key"
    sleep 0.4
  done
  wait_until "tmux -S '$tmux_socket' capture-pane -p -t '$session' | grep -q 'exit=0'" 30 ||
    { echo "$program did not end with exit=0:"; tmux -S "$tmux_socket" capture-pane -p -t "$session"; return 1; }
  tmux -S "$tmux_socket" kill-session -t "$session"
}

setup_writes_the_same_bytes() {
  local row=0 keys linux windows
  # The card from BLASTER with its settings; another card and the entries below it; Esc;
  # Ctrl+C (the console's quit event on Windows, SIGINT on Linux) in the second menu.
  for keys in "Enter Enter Enter Enter Enter Down Enter" \
              "Up Up Enter Down Enter Down Enter Down Down Enter Enter Enter" \
              "Down Escape" "Enter Down C-c"; do
    row=$((row + 1))
    linux=$work/setup-linux-$row
    windows=$work/setup-windows-$row
    mkdir -p "$linux" "$windows"
    run_setup_in_tmux "$linux" "$host/setup" "$keys" || return 1
    run_setup_in_tmux "$windows" "wine $dist/setup.exe" "$keys" || return 1
    if [ -e "$linux/MIDAS.CFG" ] || [ -e "$windows/MIDAS.CFG" ]; then
      cmp "$linux/MIDAS.CFG" "$windows/MIDAS.CFG" ||
        { echo "keys '$keys': the MIDAS.CFG files differ"; return 1; }
    fi
  done
}

installer_installs_and_uninstalls() {
  local folder="$WINEPREFIX/drive_c/users/$USER/AppData/Local/Programs/Picture Show"
  local menu="$WINEPREFIX/drive_c/users/$USER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Picture Show"
  wine "$out/picture-show-installer.exe" /S || { echo "installer: exit code $?"; return 1; }
  for file in show.exe setup.exe capture.exe KORVANE.MOD fixtime.dat MIDAS.CFG uninstall.exe; do
    [ -f "$folder/$file" ] || { echo "not installed: $file"; return 1; }
  done
  [ -f "$menu/Picture Show.lnk" ] || { echo "no Start menu entry"; return 1; }
  (cd "$folder" && wine capture.exe /M --quiet --until 500 --trace t.trace) ||
    { echo "the installed capture.exe failed"; return 1; }
  rm -f "$folder/t.trace"
  # The uninstaller runs on from a copy of itself and returns at once.
  wine "$folder/uninstall.exe" /S || { echo "uninstaller: exit code $?"; return 1; }
  wait_until '[ ! -e "$folder" ] && [ ! -e "$menu" ]' 30 ||
    { echo "left after uninstalling:"; ls -R "$folder" "$menu" 2>&1 | head; return 1; }
}

export USER=${USER:-$(id -un)}
start=$SECONDS
start_display
start_wine
echo "test-windows: wine $(wine --version) on display $DISPLAY, prefix ready in $((SECONDS - start)) s"
check "capture.exe /M /F --trace equals the golden trace (and the fixtime one)" trace_equals_golden
check "capture.exe stills, contact sheet and subtitles equal the Linux ones" stills_equal_linux
check "capture.exe --video without ffmpeg.exe says so in one line" missing_ffmpeg_line
check "capture.exe --video feeds a stand-in ffmpeg.exe the same segments as on Linux" video_segments_equal_linux
check "show.exe /M shows the title, Esc ends it with exit code 0" show_window_title_and_escape
check "show.exe plays the song into SDL's disk audio" show_plays_the_song
check "Ctrl+C in its console ends show.exe in order, exit code 0" show_ends_on_ctrl_c
check "setup.exe writes the same MIDAS.CFG as setup for the same keys" setup_writes_the_same_bytes
check "the installer installs and uninstalls silently" installer_installs_and_uninstalls
echo "windows tests: $passed passed, $failed failed ($((SECONDS - start)) s)"
[ "$failed" -eq 0 ]
