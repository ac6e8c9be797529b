#!/usr/bin/env bash
# Builds the fuzz entry with clang's libFuzzer and AddressSanitizer and runs it
# for 20 s over the driver's seed corpus.
# Usage: run_libfuzzer.sh CLANGXX WORKDIR SRCDIR DRIVER SOURCES...
set -euo pipefail
cxx=$1 work=$2 srcdir=$3 driver=$4
shift 4
mkdir -p "$work/obj" "$work/corpus"

# The compiler must have the libFuzzer runtime and handle the C++20 library
# features the sources use (std::source_location needs clang 15 or later).
probe="$work/probe.cpp"
cat > "$probe" <<'CPP'
#include <source_location>
extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) {
  return static_cast<int>(std::source_location::current().line()) * 0;
}
CPP
if ! "$cxx" -std=c++20 -fsanitize=fuzzer "$probe" -o "$work/probe" 2>/dev/null; then
  echo "no usable libFuzzer toolchain: $cxx"
  exit 77
fi

# Unoptimised objects build quickest; coverage guidance does not need -O.
flags=(-std=c++20 -O0 -g0 -fsanitize=fuzzer-no-link,address -I"$srcdir")
jobs=${TAMSEL_FUZZ_JOBS:-$(nproc)}
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(ccache)
# Rebuilt whenever any source or header of the project changed since the
# last build; the objects are compiled in parallel.
stale=1
if [ -f "$work/slice_reader_fuzz" ]; then
  stale=$(find "$srcdir" "$@" -newer "$work/slice_reader_fuzz" -print -quit | wc -l)
fi
if [ "$stale" -ne 0 ]; then
  rm -f "$work/failed"
  running=0
  for s in "$@"; do
    ("${launcher[@]}" "$cxx" "${flags[@]}" -c "$s" -o "$work/obj/$(basename "$s" .cpp).o" || touch "$work/failed") &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait -n || true
      running=$((running - 1))
    fi
  done
  wait
  if [ -e "$work/failed" ]; then
    echo "building the fuzz entry failed"
    exit 1
  fi
  objs=()
  for s in "$@"; do objs+=("$work/obj/$(basename "$s" .cpp).o"); done
  "$cxx" -fsanitize=fuzzer,address "${objs[@]}" -lz -o "$work/slice_reader_fuzz"
fi

rm -rf "$work/corpus"
"$driver" --write-seeds "$work/corpus"
"$work/slice_reader_fuzz" -max_total_time=20 -seed=1 -rss_limit_mb=2048 -print_final_stats=1 \
  "$work/corpus" 2>&1 | tail -n 25
exit "${PIPESTATUS[0]}"
