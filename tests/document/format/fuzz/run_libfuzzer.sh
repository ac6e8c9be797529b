#!/usr/bin/env bash
# Runs the fuzz entry built with clang's libFuzzer and AddressSanitizer (the
# build makes it where such a clang is installed) for 20 s over the driver's
# seed corpus. Exits 77 when no libFuzzer build exists.
# Usage: run_libfuzzer.sh FUZZER WORKDIR DRIVER
set -euo pipefail
fuzzer=$1 work=$2 driver=$3
if [ ! -x "$fuzzer" ]; then
  echo "no usable libFuzzer toolchain: the fuzz entry was not built with libFuzzer"
  exit 77
fi

rm -rf "$work/corpus"
mkdir -p "$work/corpus"
"$driver" --write-seeds "$work/corpus"
"$fuzzer" -max_total_time=20 -seed=1 -rss_limit_mb=2048 -print_final_stats=1 \
  "$work/corpus" 2>&1 | tail -n 25
exit "${PIPESTATUS[0]}"
