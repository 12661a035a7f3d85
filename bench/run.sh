#!/usr/bin/env bash
# Runs the benchmarks against their reference tools and prints every ratio with its target, and
# the load average before and after each benchmark (the machine may be shared: compare figures
# taken when it is quiet). Installs the reference tools first (scripts/packages-bench.txt),
# configures the build folder if it is not configured yet, and builds the benchmark programs. The
# data lives in a fresh folder under /tmp and is removed. A ratio that misses its target is
# printed, not an error: the exit code is non-zero only when the benchmarks cannot run.
#
#   bench/run.sh [BUILD_FOLDER] [sha256|ciso|install|cold|hub|all]     (default: build all)
#
# `install` is on a warm page cache; `cold` empties the page cache before each timed workload,
# which only root may do (elsewhere it prints that it was not run). `hub` measures the hub window
# under a virtual display (bench/hub_frame/run.sh): its frames, and its idle share of a core with
# and without the focus. `all` runs all five.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
which=${2:-all}
case $which in
  sha256 | ciso | install | cold | hub | all) ;;
  *)
    echo "usage: bench/run.sh [BUILD_FOLDER] [sha256|ciso|install|cold|hub|all]" >&2
    exit 2
    ;;
esac
wants() { [[ $which == all || $which == "$1" ]]; }
load() { echo "  load average (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg)"; }

scripts/install-packages.sh packages-bench.txt
# The hub's measurement needs the virtual display the window tests use.
if wants hub; then scripts/install-packages.sh packages-test.txt; fi
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target sha256_bench ciso_read_bench install_bench sample-disc >/dev/null
if wants hub; then cmake --build "$build" --target hub-frame-bench draw-artwork >/dev/null; fi
data=$(mktemp -d /tmp/vantrel-bench-XXXXXX)
trap 'rm -rf "$data"' EXIT

if wants sha256; then
  load
  "$build/bench/sha256_bench" --folder "$data"
  load
  echo
fi
if wants ciso; then
  # A full-size disc with about 1.3 GB of file data, as CISO images with two block sizes.
  for block in 2097152 65536; do
    "$build/tools/sample-disc" "$data/disc.ciso" --full-size --file-size 1300000000 --ciso --block-size "$block"
    load
    "$build/bench/ciso_read_bench" "$data/disc.ciso"
    load
    rm -f "$data/disc.ciso"
    echo
  done
fi
if wants install || wants cold; then
  # A full-size disc with about 1.3 GB of file data.
  "$build/tools/sample-disc" "$data/disc.iso" --full-size --file-size 1300000000
  # Written back to the drive now, not by the kernel while the workloads are timed.
  sync
fi
if wants install; then
  load
  "$build/bench/install_bench" "$data/disc.iso" --folder "$data"
  load
  # The peak memory of one install.
  /usr/bin/time -v "$build/bench/install_bench" "$data/disc.iso" --install-only "$data/once" 2>&1 |
    sed -n 's/^\s*Maximum resident set size (kbytes): /  peak resident memory of one install (kB): /p'
  rm -rf "$data/once"
  echo
fi
if wants cold; then
  load
  # Exit code 3: the page cache cannot be dropped here; the line printed says so.
  "$build/bench/install_bench" "$data/disc.iso" --folder "$data" --cold || [[ $? == 3 ]]
  load
fi
rm -f "$data/disc.iso"
if wants hub; then
  echo
  load
  bench/hub_frame/run.sh "$build"
  load
fi
