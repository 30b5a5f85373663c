#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer),
# makes their starting inputs from the test fixtures, and runs each target in turn for a given
# time, one process at a time (in the foreground; nothing runs in parallel).
#
# Usage: scripts/fuzz.sh [-b build-dir] [-t seconds-per-target] [-k] [target ...]
#   targets: pdf interchange follow settings command_line (default: all five)
#   -k: keep going after a crash, leak, timeout or running out of memory (libFuzzer's fork mode,
#       one child at a time), for long runs that collect every fault at once
#
# Each target's corpus grows in <build-dir>/corpus/<target> and is kept between runs; inputs that
# crash, leak, run out of memory or time go to <build-dir>/artifacts/<target>/. The last lines of
# each run (executions, coverage) are printed. Exits 1 when any target found something: reduce the
# input (fuzz_<target> -minimize_crash=1 -runs=10000 <input>), fix the fault, and keep the reduced
# input under fuzz/regressions/<target>/, where the test build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
seconds=20
keep_going=()
while getopts "b:t:k" option; do
  case $option in
    b) build=$OPTARG ;;
    t) seconds=$OPTARG ;;
    k) keep_going=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1) ;;
    *) sed -n '2,17p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(pdf interchange follow settings command_line)

# Largest input of each target, in bytes.
declare -A max_len=([pdf]=65536 [interchange]=65536 [follow]=65600 [settings]=8192 [command_line]=4096)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDOCMINT_FUZZ=ON -DDOCMINT_SANITIZE=ON -DDOCMINT_TESTS=OFF -DDOCMINT_UI=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_make_seeds \
  $(printf 'fuzz_%s ' "${targets[@]}")

seeds="$build/seeds"
rm -rf "$seeds"
"$build/fuzz/fuzz_make_seeds" "$seeds" .

# Scratch files of the targets go to memory when there is a memory file system.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=("-dict=fuzz/$target.dict")
  log="$build/fuzz-$target.log"
  echo "== $target: $seconds s"
  set +e
  "$build/fuzz/fuzz_$target" "$corpus" "$seeds/$target" "${dict[@]}" "${keep_going[@]}" \
    -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1
  result=$?
  set -e
  grep -E '^#[0-9]+.*cov:' "$log" | tail -n 1 || true
  grep -E '^stat::number_of_executed_units' "$log" || true
  if [ "$result" != 0 ] || [ -n "$(ls -A "$artifacts")" ]; then
    echo "!! $target found a fault (exit $result); see $log and $artifacts"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -n 5 || true
    status=1
  fi
done
exit "$status"
