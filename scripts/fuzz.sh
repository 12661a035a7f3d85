#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/: libFuzzer with clang, AddressSanitizer and UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each of them for SECONDS seconds (default 20), starting from its seed
# corpus in fuzz/corpus/<target>/. Inputs that find something new are kept in build-fuzz/corpus/.
# Exits non-zero when any target has a finding (a crash, a sanitizer report, a failed property, a
# leak, an input that takes too long or too much memory); the input is saved as
# build-fuzz/findings/<target>/crash-* (or leak-, timeout-, oom-) and can be replayed with
#   build-fuzz/fuzz/fuzz_<target> build-fuzz/findings/<target>/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS]" >&2
  exit 2
fi
build=build-fuzz

start=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVANTREL_TESTS=OFF -DVANTREL_FUZZ=ON -DVANTREL_SANITIZE=address -DVANTREL_WERROR=OFF >/dev/null
cmake --build "$build" --target fuzz_targets
built=$SECONDS

targets=$(cd fuzz && ls -1 *_fuzz.cpp | sed 's/_fuzz\.cpp$//')
failed=()
for target in $targets; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"
  log=$build/findings/$target.log
  # -timeout: one input may take at most 30 s; -rss_limit_mb: and 2 GiB (also the largest single allocation).
  if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $target: no finding in ${seconds} s (${runs:-?} inputs)"
  else
    echo "fuzz $target: FINDING (log: $log)"
    grep -E "fuzz finding:|ERROR: |runtime error:|SUMMARY:|Test unit written to" "$log" | head -20 || tail -30 "$log"
    failed+=("$target")
  fi
done
echo "fuzz: built in $((built - start)) s, ran in $((SECONDS - built)) s."
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
