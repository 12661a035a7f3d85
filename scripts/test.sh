#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole test suite, then the checked
# builds. Each stage prints how long it took; the first failing stage fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_times=()
stage() {
  local name=$1
  shift
  local start=$SECONDS
  echo "==== $name"
  "$@"
  stage_times+=("$name: $((SECONDS - start)) s")
  echo "==== $name: done in $((SECONDS - start)) s"
}

linux_suite() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TESTS=ON
  cmake --build build
  # Window tests need a display: the suite runs under a virtual one with Mesa's software renderer.
  (cd build && xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 \
     ctest --output-on-failure -j2 --timeout 900)
}

stage "packages" scripts/install-packages.sh packages-build.txt packages-test.txt packages-checks.txt
stage "Linux build and suite" linux_suite
# The checked builds: the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, the
# threaded tests under ThreadSanitizer, then every fuzz target for 20 seconds. A finding fails the run.
stage "AddressSanitizer + UBSan suite" scripts/sanitize.sh address
stage "ThreadSanitizer tests" scripts/sanitize.sh thread
stage "fuzz targets" scripts/fuzz.sh 20
printf '%s\n' "Stage times:" "${stage_times[@]/#/  }"
