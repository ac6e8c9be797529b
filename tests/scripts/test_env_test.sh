#!/usr/bin/env bash
# scripts/test_env.sh makes a private runtime folder when XDG_RUNTIME_DIR is unset
# and removes it however the command ends (passed, failed, or the script being
# terminated), keeping the command's exit status; a folder it did not make stays.
# Usage: test_env_test.sh PATH/TO/test_env.sh
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A display is given so the command runs directly, without Xvfb.
run_env() { env -u XDG_RUNTIME_DIR -u TAMSEL_TEST_FORCE_XVFB DISPLAY=:none bash "$script" "$@"; }

check() {  # name, wanted status, command for sh -c (writes the folder it saw to $1)
  local name=$1 want=$2 body=$3 got seen
  run_env sh -c "$body" sh "$work/seen" >/dev/null 2>&1
  got=$?
  seen=$(cat "$work/seen" 2>/dev/null || true)
  if [ "$got" -ne "$want" ]; then echo "FAIL $name: status $got, wanted $want"; failures=$((failures + 1)); fi
  if [ -z "$seen" ] || [ "${seen#/tmp/tamsel-runtime.}" = "$seen" ]; then
    echo "FAIL $name: no private runtime folder was given (saw '$seen')"; failures=$((failures + 1))
  elif [ -e "$seen" ]; then
    echo "FAIL $name: $seen was left behind"; failures=$((failures + 1)); rm -rf "$seen"
  fi
  rm -f "$work/seen"
}

check passed 0 'test -d "$XDG_RUNTIME_DIR" && echo "$XDG_RUNTIME_DIR" > "$1"'
check failed 3 'echo "$XDG_RUNTIME_DIR" > "$1"; exit 3'
check terminated 143 'echo "$XDG_RUNTIME_DIR" > "$1"; kill -TERM $PPID; sleep 0.2'

# A runtime folder given by the caller is used as it is and kept.
mkdir -m 0700 "$work/given"
XDG_RUNTIME_DIR=$work/given DISPLAY=:none bash "$script" sh -c 'test "$XDG_RUNTIME_DIR" = "$1"' sh "$work/given"
if [ $? -ne 0 ] || [ ! -d "$work/given" ]; then echo "FAIL given: the caller's folder was not used or not kept"; failures=$((failures + 1)); fi

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "test_env.sh: runtime folder removed on pass, failure and termination"
