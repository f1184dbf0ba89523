#!/usr/bin/env bash
# Clicks through the app's window on a virtual X display and checks what each
# click touched, from the app's input log.
#
#   tests/render/xvfb_click_test.sh [APP] [CLICKS]
#
# APP defaults to build/src/app/lumora, CLICKS to xvfb_main_clicks.txt beside
# this script. The app is started with LUMORA_APP_ARGS (default: --log-input,
# which makes it print "touch X Y on NAME/PATH" for every touch).
# Lines of CLICKS (X Y in stage units; the window opens at 1280x720):
#   click X Y PATTERN              click once; a new log line must match PATTERN within 5 s
#   click-until SECS X Y PATTERN   click every half second, up to SECS, until a new line matches
#   key KEYNAME                     an X key press (Escape, BackSpace, ...)
#   sleep SECS
#   # comment
# PATTERN is an extended regular expression matched against the log lines.
# Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb, no xdotool or no app).
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
app="${1:-$root/build/src/app/lumora}"
clicks="${2:-$here/xvfb_main_clicks.txt}"
display_num=99

skip() { echo "xvfb_click_test: skipped: $*" >&2; exit 77; }
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v xdotool >/dev/null || skip "xdotool is not installed"
[ -x "$app" ] || skip "no app at $app"
[ -r "$clicks" ] || { echo "xvfb_click_test: cannot read $clicks" >&2; exit 1; }

work="$(mktemp -d)"
log="$work/app.log"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "xvfb_click_test: FAILED: $*" >&2
  echo "--- app output ---" >&2
  cat "$log" >&2
  exit 1
}

# A display of our own unless one is already serving :99.
if [ ! -e "/tmp/.X11-unix/X$display_num" ]; then
  Xvfb ":$display_num" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display_num" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X$display_num" ] || { cat "$work/xvfb.log" >&2; echo "xvfb_click_test: Xvfb did not start" >&2; exit 1; }
fi
export DISPLAY=":$display_num"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

# shellcheck disable=SC2086  # the extra arguments are meant to split
"$app" --data-dir "$work/data" ${LUMORA_APP_ARGS:---log-input} >"$log" 2>&1 &
app_pid=$!

window=""
for _ in $(seq 100); do
  window="$(xdotool search --onlyvisible --name '^Lumora$' 2>/dev/null | head -n 1)"
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the app ended before its window opened"
  sleep 0.1
done
[ -n "$window" ] || fail "no window appeared"

matches() { grep -cE "$1" "$log" 2>/dev/null || true; }

click_at() {
  kill -0 "$app_pid" 2>/dev/null || fail "the app is gone"
  xdotool mousemove --window "$window" "$1" "$2" click 1
}

# Waits up to $2 seconds for more lines matching $1 than there were ($3).
wait_for() {
  local pattern="$1" secs="$2" before="$3" tries
  tries=$(awk -v s="$secs" 'BEGIN { print int(s * 10) }')
  for _ in $(seq "$tries"); do
    [ "$(matches "$pattern")" -gt "$before" ] && return 0
    sleep 0.1
  done
  return 1
}

lineno=0
while IFS= read -r line || [ -n "$line" ]; do
  lineno=$((lineno + 1))
  line="${line%%#*}"
  read -r cmd a b c <<<"$line"  # c: the rest of the line
  [ -z "${cmd:-}" ] && continue
  case "$cmd" in
    click)
      before="$(matches "$c")"
      click_at "$a" "$b"
      wait_for "$c" 5 "$before" || fail "line $lineno: click at $a $b: nothing matching '$c'"
      ;;
    click-until)
      read -r x y pattern <<<"$b $c"
      before="$(matches "$pattern")"
      deadline=$((SECONDS + a))
      until [ "$(matches "$pattern")" -gt "$before" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "line $lineno: clicks at $x $y: nothing matching '$pattern'"
        click_at "$x" "$y"
        sleep 0.5
      done
      ;;
    key) xdotool key --window "$window" "$a" ;;
    sleep) sleep "$a" ;;
    *) fail "line $lineno: unknown command '$cmd'" ;;
  esac
done <"$clicks"

# SDL turns the terminate signal into a quit: the app must end cleanly.
kill -0 "$app_pid" 2>/dev/null || fail "the app ended during the clicks"
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the app ended with status $status"
echo "xvfb_click_test: passed"
