#!/usr/bin/env bash
# The check for lumora-serve folders left by the tests, run on temporary
# folders of its own (below the working folder, never the real one).
#
#   leftover_serve_folders_test.sh SCRIPT
#
# Exit status: 0 passed, 1 failed, 77 skipped (working folder's path is one
# lumora-serve would not use).
# The cases are called by name from their table.
# shellcheck disable=SC2317
set -uo pipefail
export LC_ALL=C
script=$1

scratch=$(mktemp -d "$PWD/leftover_serve_folders_test.XXXXXX") || exit 1
held=-1
cleanup() {
  [ "$held" -ge 0 ] && exec {held}<&-
  rm -rf -- "$scratch"
}
trap cleanup EXIT
scratch=$(realpath -e -- "$scratch")
case $scratch in *[[:cntrl:][:space:]\"\'\\\$\;\{\}\#]*) echo "skipped: $scratch would not be used" >&2; exit 77 ;; esac
tmp_real=$(realpath -e /tmp)

failed=0
fail() { echo "FAIL $*" >&2; failed=1; }

# Runs the script with only the given temporary-folder variables set.
run() { env -u TMPDIR -u TMP -u TEMP -u TEMPDIR "$@"; }

# Each case gets a fresh temporary folder t and leaves output and status of the check.
t=""
record() { run TMPDIR="$t" "$script" record "$t.record" >/dev/null || fail "$name: record failed"; }
check() { output=$(run TMPDIR="$t" "$script" check "$t.record" 2>&1); status=$?; }
new_run_folder() { mkdir -- "$t/$1" && printf '%s\n' "${2:-4242}" >"$t/$1/owner.pid"; }

case_before_kept() { new_run_folder lumora-serve-old; record; check; }
case_new_left() { record; new_run_folder lumora-serve-new; check; }
case_new_held() {
  record
  new_run_folder lumora-serve-live
  exec {held}<"$t/lumora-serve-live"
  flock -x -w 5 "$held" || fail "$name: cannot lock"
  check
  exec {held}<&-
  held=-1
}
case_odd_name() { record; mkdir -- "$t/"$'lumora-serve-a b\n"c'; check; }
case_not_folders() {
  record
  : >"$t/lumora-serve-file"
  mkdir -- "$t/elsewhere"
  ln -s elsewhere "$t/lumora-serve-link"
  check
}
case_no_record() { check; }

me=$(id -un)
# name|status|text the output must hold
cases=(
  "before_kept|0|no new lumora-serve-* folder left (1 there before the tests)"
  "new_left|1|LEFT by a run no longer alive: %T/lumora-serve-new (owner $me, uid $(id -u); owner.pid 4242)"
  "new_held|0|held by a live run: %T/lumora-serve-live"
  "odd_name|1|LEFT by a run no longer alive: $(printf '%q' "%T/"$'lumora-serve-a b\n"c') (owner $me, uid $(id -u); no owner.pid)"
  "not_folders|0|no new lumora-serve-* folder left (0 there before the tests)"
  "no_record|1|no record of the folders there before the tests"
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name want_status want_text <<<"$row"
  n=$((n + 1))
  t=$scratch/case$n
  mkdir -- "$t"
  "case_$name"
  want_text=${want_text//%T/$t}
  [ "$status" = "$want_status" ] || fail "$name: status $status, not $want_status: $output"
  [[ $output == *"$want_text"* ]] || fail "$name: no \"$want_text\" in: $output"
done

# The temporary folder, read as lumora-serve reads it.
t=$scratch/base
mkdir -- "$t" "$scratch/with space"
ln -s base "$scratch/link"
ln -s base "$scratch/link with space"
# settings (NAME=VALUE;...; %S is the scratch folder)|folder checked
folders=(
  "TMPDIR=%S/base|$t"
  "TMPDIR=;TMP=%S/base|$t"
  "TEMPDIR=%S/base|$t"
  "TMPDIR=%S/link|$t"
  "TMPDIR=%S/link with space|$t"
  "TMPDIR=%S/missing;TMP=%S/base|$tmp_real"
  "TMPDIR=%S/with space|$tmp_real"
  "|$tmp_real"
)
for row in "${folders[@]}"; do
  IFS='|' read -r settings want <<<"$row"
  IFS=';' read -ra env_args <<<"${settings//%S/$scratch}"
  line=$(run "${env_args[@]}" "$script" record "$scratch/base.record" | head -n 1)
  [ "$line" = "temporary folder: $(printf '%q' "$want")" ] || fail "${env_args[*]}: $line, not $want"
done

[ $failed -eq 0 ] && echo "passed: ${#cases[@]} cases, ${#folders[@]} settings"
exit $failed
