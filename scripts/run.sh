#!/usr/bin/env bash
# Installs dependencies, builds the optimised program and starts it with the given
# arguments (under Xvfb when there is no display).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)"

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=/tmp/tamsel-runtime-$(id -u)
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
fi
if [ -n "${DISPLAY:-}" ]; then
  exec build/release/tamsel "$@"
else
  echo "run: no DISPLAY; starting Tamsel under a virtual X display (xvfb-run)" >&2
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/release/tamsel "$@"
fi
