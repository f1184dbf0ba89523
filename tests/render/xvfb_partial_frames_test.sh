#!/usr/bin/env bash
# Two copies of the window app side by side on a virtual X display, one
# drawing every frame whole (LUMORA_FULL_FRAMES=1), the other redrawing only
# what changed: the same seed, the same clicks through "Main" and a term menu
# to the answer screen, then Next and Previous. After each step, once both
# windows are at rest, they must show the same pixels, the countdown masked,
# at window sizes whose scale is no round number, wide and portrait.
#
#   tests/render/xvfb_partial_frames_test.sh APP PACK [WxH ...]
#
# PACK is lumora-pack, which puts the Mathematics term 1 content (from the
# banks in content/ of this source tree) on each copy's device. Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb,
# xdotool or ImageMagick).
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
banks="$(cd "$here/../.." && pwd)/content"
app="${1:?the app}"
pack="${2:?lumora-pack}"
shift 2
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1001x603 1366x700 1600x900 500x850)

skip() { echo "xvfb_partial_frames_test: skipped: $*" >&2; exit 77; }
for tool in Xvfb xdotool import compare convert; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$app" ] || skip "no app at $app"
[ -x "$pack" ] || skip "no lumora-pack at $pack"

work="$(mktemp -d)"
xvfb_pid=""
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "xvfb_partial_frames_test: FAILED: $*" >&2
  for log in "$work"/*.log; do
    [ -e "$log" ] || continue
    echo "--- $(basename "$log") ---" >&2
    tail -n 20 "$log" >&2
  done
  exit 1
}

# A display of our own, wide enough for two of the largest windows.
display=""
for n in $(seq 90 97); do
  [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 3300x1000x24 -nolisten tcp >"$work/xvfb.out" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  if [ -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""
done
[ -n "$display" ] || fail "no free X display"
export DISPLAY="$display" SDL_AUDIODRIVER=dummy

"$pack" "$banks" --device-tree "$work/content/device/storage/emulated/0" --pool Math_01 >"$work/pack.out" 2>&1 ||
  { cat "$work/pack.out" >&2; fail "the content could not be put on the device"; }

matches() { grep -cE "$2" "$work/$1.log" 2>/dev/null || true; }

# Stage units to window pixels for a window of W x H: the stage is fitted
# into it with its aspect kept, bars on two sides.
px() { awk -v v="$1" -v w="$W" -v h="$H" -v axis="$2" 'BEGIN {
  s = w / 1280 < h / 720 ? w / 1280 : h / 720
  off = axis == "x" ? (w - 1280 * s) / 2 : (h - 720 * s) / 2
  printf "%d", off + v * s }'; }

click_both() {
  local x y
  x="$(px "$1" x)" y="$(px "$2" y)"
  for name in whole tracked; do
    xdotool mousemove --window "${window[$name]}" "$x" "$y" click 1
  done
}

# Clicks both windows at a stage point until both logs show a new touch on PATTERN.
click_until() {
  local secs="$1" x="$2" y="$3" pattern="$4" deadline=$((SECONDS + $1))
  local before_whole before_tracked
  before_whole="$(matches whole "$pattern")" before_tracked="$(matches tracked "$pattern")"
  until [ "$(matches whole "$pattern")" -gt "$before_whole" ] && [ "$(matches tracked "$pattern")" -gt "$before_tracked" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$W x $H: clicks at $x $y touched nothing matching '$pattern'"
    click_both "$x" "$y"
    sleep 0.5
  done
}

# One masked picture of a window: its pixels with the countdown (stage 736,24
# to 1074,96) painted over.
shoot() {
  local name="$1" out="$2" x0 y0 x1 y1
  x0="$(px 736 x)" y0="$(px 24 y)" x1="$(px 1074 x)" y1="$(px 96 y)"
  import -window "${window[$name]}" "$work/$name-shot.png" || fail "$W x $H: no picture of the $name window"
  convert "$work/$name-shot.png" -fill magenta -draw "rectangle $((x0 - 2)),$((y0 - 2)) $((x1 + 2)),$((y1 + 2))" \
    "$out"
}

same_pictures() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

# Waits until each window shows the same masked pixels in two pictures in a
# row, so a transition still running on a loaded machine is not taken for a
# difference; then counts the pixels in which the two windows differ.
compare_windows() {
  local step="$1" secs=30 start="$SECONDS" deadline name moving
  deadline=$((SECONDS + secs))
  for name in whole tracked; do shoot "$name" "$work/$name-before.png"; done
  while :; do
    sleep 0.5
    moving=0
    for name in whole tracked; do
      shoot "$name" "$work/$name-masked.png"
      same_pictures "$work/$name-before.png" "$work/$name-masked.png" || moving=1
      mv "$work/$name-masked.png" "$work/$name-before.png"
    done
    [ "$moving" = 0 ] && break
    [ "$SECONDS" -lt "$deadline" ] || fail "$W x $H $step: the windows were still changing after $secs s"
  done
  local size differing
  size="$(convert "$work/tracked-before.png" -format '%wx%h' info:)"
  [ "$size" = "${W}x${H}" ] || fail "$W x $H $step: the window is $size"
  differing="$(compare -metric AE "$work/whole-before.png" "$work/tracked-before.png" null: 2>&1)"
  echo "xvfb_partial_frames_test: $W x $H, $step: at rest after $((SECONDS - start)) s, $differing pixels differ"
  [ "$differing" = 0 ] || differed+=("$W x $H $step: $differing")
}

differed=()
for size in "${sizes[@]}"; do
  W="${size%x*}" H="${size#*x}"
  declare -A window=()
  pids=()
  for name in whole tracked; do
    rm -rf "$work/data-$name"
    cp -r "$work/content" "$work/data-$name"
    full=0
    [ "$name" = whole ] && full=1
    LUMORA_FULL_FRAMES="$full" "$app" --data-dir "$work/data-$name" --seed 7 --probe http://127.0.0.1:9/ \
      --log-input >"$work/$name.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
      window[$name]="$(xdotool search --all --onlyvisible --pid "$!" --name '^Lumora$' 2>/dev/null | head -n 1)" || true
      [ -n "${window[$name]}" ] && break
      sleep 0.1
    done
    [ -n "${window[$name]}" ] || fail "$W x $H: the $name window did not open"
  done
  # No window manager: the windows are placed and sized by hand.
  xdotool windowmove "${window[whole]}" 0 0 windowsize "${window[whole]}" "$W" "$H"
  xdotool windowmove "${window[tracked]}" "$((W + 20))" 0 windowsize "${window[tracked]}" "$W" "$H"

  click_until 40 370 210 'on (.*/)?Mathematics(/|$)'
  sleep 1.5
  click_until 10 370 300 'on (.*/)?MathT1(/|$)'
  sleep 3
  click_until 10 640 412 'on (.*/)?mc/'
  click_until 10 1120 668 'on (.*/)?nextq_btn(/|$)'
  compare_windows "after Next"
  click_until 10 160 668 'on (.*/)?prevq_btn(/|$)'
  compare_windows "after Previous"

  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  pids=()
  unset window
done
[ ${#differed[@]} -eq 0 ] || fail "pixels differ from whole frames: ${differed[*]}"
echo "xvfb_partial_frames_test: passed"
