#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang into build-fuzz/ and runs
# each one for SECONDS seconds (default 20), starting from its seed corpus
# fuzz/corpus/<target>/. Fails on any finding: a crash, a sanitizer report
# (AddressSanitizer, UndefinedBehaviorSanitizer, leaks), a broken property,
# an input that runs longer than 30 s or takes more than 2 GB. A finding is
# kept as build-fuzz/findings/<target>/crash-* (or timeout-*, oom-*, leak-*);
# run the target on that file to see it again.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 60 png ini
#   FUZZ_RUNS=N scripts/fuzz.sh 600           N executions per target, or 600 s
#                                             when that comes first
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
seconds="${1:-20}"
shift || true

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DSNIPVIEW_BUILD_TESTS=OFF -DSNIPVIEW_BUILD_BENCH=OFF \
    -DSNIPVIEW_BUILD_FUZZ=ON -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi
cmake --build build-fuzz -j2 --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
limit=(-max_total_time="$seconds")
if [ -n "${FUZZ_RUNS:-}" ]; then limit+=(-runs="$FUZZ_RUNS"); fi
failed=()
for target in "${targets[@]}"; do
  work="build-fuzz/corpus/$target" findings="build-fuzz/findings/$target" log="build-fuzz/logs/$target.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  status=0
  "build-fuzz/fuzz/fuzz_$target" "${limit[@]}" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  if [ "$status" -eq 0 ]; then
    printf '%-16s ok       %10s runs %8s exec/s\n' "$target" "${runs:-?}" "${speed:-?}"
  else
    printf '%-16s FINDING  (exit %s) see %s and %s\n' "$target" "$status" "$log" "$findings"
    grep -m3 -E 'ERROR: |runtime error|property broken|SUMMARY' "$log" | sed 's/^/    /' || true
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
