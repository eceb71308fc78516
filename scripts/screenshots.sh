#!/usr/bin/env bash
# Takes the pictures in docs/screenshots/ that the README and the AppStream file show: Hollowfern
# runs under a virtual display (xvfb-run) on a temporary home, first empty (the wizard, then the
# empty library it opens), then with a generated sample vault (lock screen, library, preview,
# preferences). A screen that does
# not appear (the picture would equal the one before it) is reported and its old picture kept.
# Usage: scripts/screenshots.sh   (builds what it needs; installs its tools with apt-get)
set -euo pipefail
cd "$(dirname "$0")/.."

readonly password="fern-sample"
readonly sample_login="robin"
readonly out=docs/screenshots

if [ -z "${HF_SCREENSHOTS_INNER:-}" ]; then
  tools=(xvfb xauth xdotool imagemagick libnss-wrapper)
  missing=()
  for p in "${tools[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  [ -f build/CMakeCache.txt ] ||
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHF_WERROR=ON
  cmake --build build -j"$(nproc)" --target hollowfern ISSampleVault
  HF_SCREENSHOTS_INNER=1 exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$@"
fi

work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out"

# A home of its own for each start, with the start-up guide (a web page) turned off.
new_home() {
  local home="$work/$1"
  mkdir -p "$home/home/.config/Hollowfern" "$home/run"
  chmod 700 "$home/run"
  # The window starts in the top-left corner at the size the pictures have.
  printf '[General]\nNSGuide=false\nIS_WINDOW_FRAME=@Rect(0 0 1100 700)\n' \
    >"$home/home/.config/Hollowfern/Hollowfern.conf"
  echo "$home"
}

# The pictures show a sample login name, not the name of whoever runs this script.
printf '%s:x:%s:%s:Sample User:/nonexistent:/bin/sh\n' "$sample_login" "$(id -u)" "$(id -g)" \
  >"$work/passwd"
printf '%s:x:%s:\n' "$sample_login" "$(id -g)" >"$work/group"

in_home() {
  local home=$1
  shift
  env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=C.UTF-8 \
    LD_PRELOAD=libnss_wrapper.so NSS_WRAPPER_PASSWD="$work/passwd" NSS_WRAPPER_GROUP="$work/group" \
    HOME="$home/home" XDG_DATA_HOME="$home/home/.local/share" \
    XDG_CONFIG_HOME="$home/home/.config" XDG_CACHE_HOME="$home/home/.cache" \
    XDG_STATE_HOME="$home/home/.local/state" XDG_RUNTIME_DIR="$home/run" \
    QT_QPA_PLATFORM=xcb "$@"
}

# Starts Hollowfern in the home and waits for its main window.
start() {
  in_home "$1" build/app/hollowfern >"$work/app.log" 2>&1 &
  app_pid=$!
  timeout 30 xdotool search --sync --onlyvisible --name '^Hollowfern$' >/dev/null
  sleep 0.5
  # The main window is the largest of that name (Qt has a tiny helper window too).
  window="" area=0
  for id in $(xdotool search --onlyvisible --name '^Hollowfern$'); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if [ $((WIDTH * HEIGHT)) -gt "$area" ]; then
      window=$id area=$((WIDTH * HEIGHT))
    fi
  done
  xdotool windowmove "$window" 0 0
  sleep 1.5
  # Without a window manager only a click makes the window active (an empty corner of it).
  xdotool mousemove --window "$window" 8 690 click 1
  sleep 0.3
}

stop() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# Takes the window's picture into the work folder.
grab() {
  sleep "$2"
  # From the screen, cut to the window: what a person sees, whatever visual the window has.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip \
    -define png:compression-level=9 "$work/$1.png"
}

# Keeps a picture in docs/screenshots, unless it equals the reference picture: then the screen
# it should show did not appear (not built yet), and the old picture stays.
keep() {
  local name=$1 reference=${2:-}
  # A blinking text cursor alone changes a few hundred pixels at most.
  if [ -n "$reference" ] && [ "$(compare -metric AE -fuzz 3% "$work/$reference.png" \
    "$work/$name.png" null: 2>&1 || true)" -lt 500 ]; then
    echo "screenshots: no $name screen appeared; $out/$name.png not taken" >&2
    return
  fi
  cp "$work/$name.png" "$out/$name.png"
  echo "screenshots: $out/$name.png"
}

# The first start: the wizard, with the password typed twice.
home=$(new_home first)
start "$home"
xdotool type --delay 40 "$password"
xdotool key Tab
xdotool type --delay 40 "$password"
grab wizard 0.5
keep wizard
# Finishing the wizard opens the library of the new, empty vault.
xdotool key Return
grab empty 2.5
keep empty wizard
stop

# Later starts: the sample vault behind the lock screen, then the library.
home=$(new_home vault)
in_home "$home" build/tests/ISSampleVault "$password"
start "$home"
grab lock 0.5
keep lock
xdotool type --delay 40 "$password"
xdotool key Return
grab library 2.5
keep library

# The preview: a double-click on the first photo (a click alone only selects it); Escape goes
# back to the library.
xdotool mousemove --window "$window" "${HF_FIRST_CELL_X:-330}" "${HF_FIRST_CELL_Y:-150}"
xdotool click 1
grab selected 1
xdotool click --repeat 2 --delay 80 1
grab preview 2
keep preview selected
xdotool key Escape

# The preferences (Ctrl+,): the largest window that the shortcut opened, else the main window
# (for preferences shown inside it).
grab before-preferences 1
before=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | sort || true)
xdotool key ctrl+comma
sleep 1.5
area=0
for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true); do
  grep -qx "$id" <<<"$before" && continue
  eval "$(xdotool getwindowgeometry --shell "$id")"
  if [ $((WIDTH * HEIGHT)) -gt "$area" ]; then
    window=$id area=$((WIDTH * HEIGHT))
  fi
done
grab preferences 0
keep preferences before-preferences
stop
