#!/usr/bin/env bash
# Installs dependencies, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test in the environment of scripts/test_env.sh (GPU tests on
# Mesa's lavapipe with validation layers, window tests under a private Xvfb
# display). Arguments go to ctest. Exits non-zero on any failure.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

bash scripts/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"

exec bash scripts/test_env.sh ctest --test-dir build/ci --output-on-failure -j "$jobs" --no-tests=error "$@"
