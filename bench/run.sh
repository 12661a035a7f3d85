#!/usr/bin/env bash
# Runs the benchmarks against their reference tools and prints the ratios. Needs a configured
# build folder (default: build); the data lives in a fresh folder under /tmp and is removed.
#
#   bench/run.sh [BUILD_FOLDER] [sha256|ciso|install|all]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
which=${2:-all}
cmake --build "$build" --target sha256_bench ciso_read_bench install_bench sample-disc >/dev/null
data=$(mktemp -d /tmp/vantrel-bench-XXXXXX)
trap 'rm -rf "$data"' EXIT

if [[ $which == all || $which == sha256 ]]; then
  "$build/bench/sha256_bench" --folder "$data"
  echo
fi
if [[ $which == all || $which == ciso ]]; then
  # A full-size disc with about 1.3 GB of file data, as CISO images with two block sizes.
  for block in 2097152 65536; do
    "$build/tools/sample-disc" "$data/disc.ciso" --full-size --file-size 1300000000 --ciso --block-size "$block"
    "$build/bench/ciso_read_bench" "$data/disc.ciso"
    rm -f "$data/disc.ciso"
    echo
  done
fi
if [[ $which == all || $which == install ]]; then
  # A full-size disc with about 1.3 GB of file data; then the peak memory of one install.
  "$build/tools/sample-disc" "$data/disc.iso" --full-size --file-size 1300000000
  "$build/bench/install_bench" "$data/disc.iso" --folder "$data"
  /usr/bin/time -v "$build/bench/install_bench" "$data/disc.iso" --install-only "$data/once" 2>&1 |
    sed -n 's/^\s*Maximum resident set size (kbytes): /  peak resident memory of one install (kB): /p'
  rm -rf "$data/once" "$data/disc.iso"
fi
