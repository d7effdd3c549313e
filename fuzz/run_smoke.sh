#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build directory of their own and runs each one for
# a bounded time, seeded with a scratch copy of its committed corpus (which stays untouched).
# Fails on any crash, sanitizer report, leak, timeout or mismatch; the failing inputs are kept in
# <build>/artifacts/<target>/ to be added to the corpus once the fault is fixed.
#
# Usage: fuzz/run_smoke.sh [seconds per target, default 60]
# BINPACK_FUZZ_BUILD_DIR overrides the build directory (default build/fuzz).
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BINPACK_FUZZ_BUILD_DIR:-$root/build/fuzz}"

# The fuzz preset: clang, Debug to keep the solver's internal assertions, -O1 to keep the fuzzer
# fast enough.
(cd "$root" && cmake --preset fuzz -B "$build" >/dev/null)
cmake --build "$build" -j2 --target reader_fuzz pipeline_fuzz >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

declare -A options=(
  [reader]="-max_len=4096 -dict=$root/fuzz/reader.dict"
  [pipeline]="-max_len=32"
)
failed=0
for name in reader pipeline; do
  corpus="$scratch/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  cp "$root/tests/fuzz_corpus/$name/." "$corpus/" -R
  echo "== $name: ${seconds}s"
  # shellcheck disable=SC2086  # the options are meant to split into words
  if ! "$build/fuzz/${name}_fuzz" ${options[$name]} -max_total_time="$seconds" -timeout=30 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" 2>"$scratch/$name.log"; then
    failed=1
    tail -n 60 "$scratch/$name.log"
    echo "== $name FAILED; inputs kept in $artifacts"
  else
    grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)" "$scratch/$name.log" || true
  fi
done
exit "$failed"
