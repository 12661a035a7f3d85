#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole test suite, then the checked
# builds. Each stage prints how long it took, and the run ends with a table of them.
#
#   scripts/test.sh           the whole command (what CI runs)
#   scripts/test.sh --quick   the developers' path: the Linux build and its suite only
#
# ctest's labels pick parts of a built suite: `cd build && ctest -L unit` (or e2e, window, threaded).
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
case "${1:-}" in
  "") ;;
  --quick) quick=true ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac

stage_times=()
# Runs one stage (a name, then the command) and records its time; a failing stage ends the run.
stage() {
  local name=$1
  shift
  local start=$SECONDS
  echo "=== stage: $name"
  "$@"
  local took=$((SECONDS - start))
  stage_times+=("$(printf '%-32s %4d min %02d s' "$name" $((took / 60)) $((took % 60)))")
  echo "=== stage: $name took $((took / 60)) min $((took % 60)) s"
}

linux_suite() {
  # Window tests need a display: the suite runs under a virtual one with Mesa's software renderer.
  (cd build && xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 \
    ctest --output-on-failure -j2 --timeout 900)
}

print_times() {
  echo "=== stage times (total $((SECONDS / 60)) min $((SECONDS % 60)) s)"
  printf '%s\n' "${stage_times[@]}"
}

if $quick; then
  stage "packages (Linux)" scripts/install-packages.sh packages-build.txt packages-test.txt
else
  stage "packages (Linux)" scripts/install-packages.sh packages-build.txt packages-test.txt packages-checks.txt
fi
stage "configure (Linux)" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TESTS=ON
stage "build (Linux)" cmake --build build
stage "test suite (Linux)" linux_suite
if $quick; then
  print_times
  exit 0
fi
# The checked builds: the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, the
# threaded tests under ThreadSanitizer, then every fuzz target for 20 seconds. A finding fails the run.
stage "AddressSanitizer + UBSan suite" scripts/sanitize.sh address
stage "ThreadSanitizer" scripts/sanitize.sh thread
stage "fuzz targets" scripts/fuzz.sh 20
# The Windows program is cross-built from the same sources and its whole suite runs under Wine,
# so that a change that breaks the Windows program fails here.
stage "build (Windows)" scripts/build-windows.sh
stage "test suite (Windows, under Wine)" scripts/test-windows.sh --skip-build

print_times
