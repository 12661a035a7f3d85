#!/usr/bin/env bash
# Builds the project with sanitizers and runs tests under them:
#   address  the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/);
#   thread   the tests of the threaded code under ThreadSanitizer (build-tsan/).
# With no argument both run. A finding ends the program that has it, and every report, also one
# from a program a test started, is written to the build folder's sanitizer-reports/: any report
# there fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(address thread)

status=0
# Some tests rerun a child as an unprivileged user: the sanitizers' rule files go where that user
# can read them, since a checkout under a private home folder (/root) is out of its reach and a
# sanitizer that cannot read its rules ends the child.
rules=$(mktemp -d /tmp/vantrel-sanitizer-rules.XXXXXX)
trap 'rm -rf "$rules"' EXIT
cp scripts/sanitizer/leaks.supp scripts/sanitizer/threads.supp "$rules/"
chmod 755 "$rules"
chmod 644 "$rules"/*.supp
for kind in "${kinds[@]}"; do
  case "$kind" in
    address) build=build-asan ;;
    thread) build=build-tsan ;;
    *) echo "usage: $0 [address] [thread]" >&2; exit 2 ;;
  esac
  start=$SECONDS
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TESTS=ON -DVANTREL_SANITIZE="$kind" \
    >/dev/null
  # The test programs and what they run (the package and the tools), not the benchmarks.
  cmake --build "$build" --target unit_tests e2e_tests
  built=$SECONDS
  reports=$root/$build/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  # Some tests run a child as an unprivileged user (what root may do, nobody else may): its report
  # must reach the folder too, or the sanitizer ends that child for want of a place to write.
  chmod 1777 "$reports"
  # exitcode: a program that a finding ends is not taken for one that failed as a test expects.
  common="log_path=$reports/report:exitcode=86:print_stacktrace=1"
  export ASAN_OPTIONS="$common:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
  export UBSAN_OPTIONS="$common:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$rules/leaks.supp:print_suppressions=1"
  export TSAN_OPTIONS="$common:halt_on_error=1:second_deadlock_stack=1"
  # The thread run takes the tests of the code that runs threads: the ctest label `threaded`, which
  # the build gives from the sources (tests/labels.cmake).
  filter=()
  [ "$kind" = thread ] && filter=(-L threaded --no-tests=error)
  run_env=()
  if [ "$kind" = address ]; then
    # Mesa unloads its software driver when a window's display closes. What the driver's globals
    # still held then looks lost, and its allocation stacks point into a library that is no longer
    # mapped, so no rule by library name can match them. Kept loaded for the whole run, that memory
    # stays reachable and the leak check sees only real leaks. (The sanitizer's link-order check
    # would refuse a preloaded library ahead of its own runtime; the driver intercepts nothing.)
    # SDL's probe for a Wayland display loads and unloads the Wayland client library the same way,
    # and its 2-D renderer (the installer window) Mesa's EGL library.
    libraries=/usr/lib/$(gcc -print-multiarch)
    driver=$libraries/dri/swrast_dri.so
    wayland=$libraries/libwayland-client.so.0
    egl=$libraries/libEGL_mesa.so.0
    for library in "$driver" "$wayland" "$egl"; do
      [ -f "$library" ] || { echo "$library is missing (Debian packages libgl1-mesa-dri, libwayland-client0, libegl-mesa0)" >&2; exit 1; }
    done
    run_env=(LD_PRELOAD="$driver:$wayland:$egl")
    export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
  fi
  if [ "$kind" = thread ]; then
    # Mesa's software renderer hands a frame to its own rasterising threads and waits for them on
    # futexes, which the sanitizer cannot see in an uninstrumented library: it then reports Mesa's
    # own mutexes as raced (destroyed by the window's thread after a rasterising thread locked
    # them). With no rasterising threads Mesa draws on the calling thread, and every thread left
    # is one the project starts or one whose locks the sanitizer sees.
    # Mesa's shader cache writes on a queue thread of its own whose barrier the sanitizer sees only
    # half of (the same blindness); the cache is of no use to a test run, so it is turned off, and a
    # rule by library name covers whatever the driver still does on its own threads.
    run_env=(LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true MESA_GLSL_CACHE_DISABLE=true)
    export TSAN_OPTIONS="$TSAN_OPTIONS:suppressions=$rules/threads.supp:print_suppressions=1"
  fi
  (cd "$build" && xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 "${run_env[@]}" \
     ctest --output-on-failure -j2 --timeout 1800 "${filter[@]}") || status=1
  found=$(grep -l "SUMMARY:" "$reports"/* 2>/dev/null || true)
  if [ -n "$found" ]; then
    for report in $found; do
      echo "---- $report"
      cat "$report"
    done
    echo "$kind sanitizer: findings in $(echo "$found" | wc -l) report(s) above." >&2
    status=1
  fi
  echo "$kind sanitizer: built in $((built - start)) s, tests ran in $((SECONDS - built)) s."
done
exit $status
