#!/usr/bin/env bash
# Installs dependencies, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test. GPU tests run on Mesa's lavapipe with validation layers; window
# tests run under a private Xvfb display. Exits non-zero on any failure.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

bash scripts/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
# Cache hits across clones in other folders: paths are hashed relative to the checkout.
export CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=true
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$(mktemp -d /tmp/tamsel-runtime.XXXXXX)
  chmod 0700 "$XDG_RUNTIME_DIR"
fi
lvp=$(ls /usr/share/vulkan/icd.d/lvp_icd*.json 2>/dev/null | head -n 1 || true)
[ -n "$lvp" ] && export VK_ICD_FILENAMES=$lvp
export SDL_AUDIODRIVER=dummy
export TAMSEL_VALIDATION=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

ctest_args=(--test-dir build/ci --output-on-failure -j "$jobs" --no-tests=error)
if [ -n "${DISPLAY:-}" ] && [ -z "${TAMSEL_TEST_FORCE_XVFB:-}" ]; then
  ctest "${ctest_args[@]}" "$@"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest "${ctest_args[@]}" "$@"
fi
