#!/bin/sh
# run-fuzzers.sh [SECONDS] - build the fuzz targets with clang in build-fuzz and run each for
# SECONDS (30 unless given) on a copy of its seed corpus in tests/fuzz-corpus/<target>, so
# that the committed corpus stays as it is. Fails when any target finds a crash, a leak, a
# broken property or a hang (an input taking over 10 seconds); the input that did it is kept
# in build-fuzz/findings/<target>/.
# Needs the Debian packages clang and libclang-rt-dev (its compiler runtime).
set -eu
seconds=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
jobs=$(nproc 2>/dev/null || echo 2)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DLETTERS_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_targets

work=$(mktemp -d "${TMPDIR:-/tmp}/letters-test-fuzz-run-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
failed=""
for corpus in "$root"/tests/fuzz-corpus/*/; do
  target=$(basename "$corpus")
  binary="$build/fuzz/$target"
  if [ ! -x "$binary" ]; then
    echo "run-fuzzers: no fuzz target $target for $corpus" >&2
    failed="$failed $target"
    continue
  fi
  mkdir -p "$work/$target/corpus" "$work/$target/tmp" "$build/findings/$target"
  cp "$corpus"/* "$work/$target/corpus/"
  echo "== $target: ${seconds}s"
  # Each target's package directories go to its own temporary directory, removed at the end.
  if ! (cd "$work/$target" && TMPDIR="$work/$target/tmp" "$binary" \
        -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target/" "$work/$target/corpus" \
        >"$work/$target/log" 2>&1); then
    tail -n 60 "$work/$target/log" >&2
    echo "run-fuzzers: $target FAILED; the input is in $build/findings/$target/" >&2
    failed="$failed $target"
  else
    grep -E "^stat::number_of_executed_units|^Done " "$work/$target/log" || true
  fi
done
if [ -n "$failed" ]; then
  echo "run-fuzzers: failures in:$failed" >&2
  exit 1
fi
echo "run-fuzzers: no crash found"
