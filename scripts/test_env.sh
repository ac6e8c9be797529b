#!/usr/bin/env bash
# Runs a command in the environment the tests expect: Mesa's lavapipe with the
# validation layers, the sanitizers' options, a private runtime folder when
# XDG_RUNTIME_DIR is unset, and a virtual X display (Xvfb) when there is none.
# The runtime folder made here is removed when the command ends, whether it
# passed, failed or was interrupted. Exits with the command's status.
#   scripts/test_env.sh COMMAND [ARG...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

runtime_tmp=
remove_runtime_tmp() {
  if [ -n "$runtime_tmp" ]; then rm -rf "$runtime_tmp"; fi
}
# Bash runs the EXIT trap also when a signal ends the script.
trap remove_runtime_tmp EXIT

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime_tmp=$(mktemp -d /tmp/tamsel-runtime.XXXXXX)
  chmod 0700 "$runtime_tmp"
  export XDG_RUNTIME_DIR=$runtime_tmp
fi
lvp=$(ls /usr/share/vulkan/icd.d/lvp_icd*.json 2>/dev/null | head -n 1 || true)
if [ -n "$lvp" ]; then export VK_ICD_FILENAMES=$lvp; fi
# ctest runs a test on every core; lavapipe's own rasterizer threads (one per
# core by default) would then oversubscribe the machine: four GPU tests side by
# side take 17 s with one thread each and 45 s with the default.
export LP_NUM_THREADS=${LP_NUM_THREADS:-1}
export SDL_AUDIODRIVER=dummy
export TAMSEL_VALIDATION=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

if [ -n "${DISPLAY:-}" ] && [ -z "${TAMSEL_TEST_FORCE_XVFB:-}" ]; then
  "$@"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
fi
