#!/usr/bin/env bash
# Whether the tests left lumora-serve's private folders behind.
#
#   leftover_serve_folders.sh record FILE   notes the lumora-serve-* folders already there
#   leftover_serve_folders.sh check FILE    fails naming each new one that no live run holds
#
# The temporary folder is found as lumora-serve finds it: the first of
# TMPDIR, TMP, TEMP and TEMPDIR that is set and not empty, when it names a
# folder whose real path nginx's configuration can hold; /tmp otherwise.
# A run holds an exclusive flock on its folder while it lives, so a folder
# whose lock can be taken is a dead run's. Nothing is removed: a folder that
# was there before the tests is left to its owner, a new one is reported.
# FILE holds names separated by NUL, as a name may hold any other byte.
set -uo pipefail
export LC_ALL=C

usage() { echo "usage: $0 record|check FILE" >&2; exit 2; }
[ $# -eq 2 ] || usage
mode=$1
file=$2

# A path with what lumora-serve refuses in nginx's configuration (as its
# isPlainConfigWord does) makes it fall back to /tmp.
plain_word() {
  [[ -n $1 && $1 != *[[:cntrl:][:space:]\"\'\\\$\;\{\}\#]* ]]
}

# The real path, kept whole: command substitution would drop trailing newlines.
real_path() {
  local real
  real=$(realpath -e -- "$1" && printf x) || return 1
  printf '%s' "${real%$'\n'x}"
}

temp_folder() {
  local variable value real
  for variable in TMPDIR TMP TEMP TEMPDIR; do
    value=${!variable-}
    [ -n "$value" ] || continue
    if [ -d "$value" ] && real=$(real_path "$value") && plain_word "$real"; then
      printf '%s' "$real"
      return
    fi
    break
  done
  real_path /tmp || printf /tmp
}

base=$(temp_folder)
echo "temporary folder: $(printf '%q' "$base")"

# The lumora-serve-* folders in base (links and other files are not folders).
names=()
if [ -d "$base" ]; then
  shopt -s nullglob dotglob
  for path in "$base"/lumora-serve-*; do
    [[ -d $path && ! -L $path ]] && names+=("${path##*/}")
  done
  shopt -u nullglob dotglob
fi

if [ "$mode" = record ]; then
  : >"$file" || exit 1
  if [ ${#names[@]} -gt 0 ]; then printf '%s\0' "${names[@]}" >"$file" || exit 1; fi
  echo "${#names[@]} lumora-serve-* folder(s) there before the tests"
  exit 0
fi
[ "$mode" = check ] || usage
if [ ! -r "$file" ]; then
  echo "no record of the folders there before the tests ($file): run with the setup test" >&2
  exit 1
fi
before=()
while IFS= read -r -d '' name; do before+=("$name"); done <"$file"

recorded() {
  local old
  for old in "${before[@]}"; do [ "$old" = "$1" ] && return 0; done
  return 1
}

# Who made it: its owner, and the pid its run wrote when it took the lock.
described() {
  local path=$1 owner pid=""
  owner=$(stat -c '%U, uid %u' -- "$path" 2>/dev/null) || owner="unknown"
  # Not through a link, nor from a FIFO that would never end.
  if [[ -f $path/owner.pid && ! -L $path/owner.pid ]]; then
    pid=$(head -c 32 -- "$path/owner.pid" 2>/dev/null | tr -cd 0-9)
  fi
  local what="no owner.pid"
  [ -n "$pid" ] && what="owner.pid $pid"
  printf '%q (owner %s; %s)' "$path" "$owner" "$what"
}

left=0
for name in "${names[@]}"; do
  recorded "$name" && continue
  path=$base/$name
  # Opened without O_CREAT, so that a folder gone meanwhile is not made a file.
  { flock -n -E 75 3; rc=$?; } 2>/dev/null 3<"$path" || rc=66
  case $rc in
    0)
      echo "LEFT by a run no longer alive: $(described "$path")" >&2
      left=$((left + 1)) ;;
    75) echo "held by a live run: $(described "$path")" ;;
    *) echo "its lock cannot be tried (gone, or not ours to open): $(described "$path")" ;;
  esac
done
if [ $left -gt 0 ]; then
  echo "$left lumora-serve-* folder(s) left behind by the tests (not removed)" >&2
  exit 1
fi
echo "no new lumora-serve-* folder left (${#before[@]} there before the tests)"
