#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh packages-build.txt packages-test.txt packages-checks.txt
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TESTS=ON
cmake --build build
cd build
# Window tests need a display: run the suite under a virtual one with Mesa's software renderer.
xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 ctest --output-on-failure -j2 --timeout 900
cd ..
# The checked builds: the threaded tests under ThreadSanitizer, then every fuzz target for 20
# seconds. A finding of either fails the run. (The AddressSanitizer + UBSan run of the whole
# suite, `scripts/sanitize.sh address`, is run by hand for now: see the README.)
scripts/sanitize.sh thread
scripts/fuzz.sh 20
