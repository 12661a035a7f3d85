#!/usr/bin/env bash
# Builds the Windows launcher and its tests (scripts/build-windows.sh) and runs the whole suite
# under Wine, on a virtual display with Mesa's software renderer, in a Wine prefix of its own
# (scripts/wine-session.sh). --skip-build runs the suite of the existing build
# (the test command builds in a stage of its own); other arguments go to ctest (e.g. -R Unit).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --skip-build ]; then
  shift
else
  scripts/build-windows.sh
fi

source scripts/wine-session.sh

wine_on_display '
  # Wine has no curl.exe or tar.exe in its system folder: the stand-ins of the suite take their place.
  system_folder="$WINEPREFIX/drive_c/windows/system32"
  for tool in curl tar; do
    [ -e "$system_folder/$tool.exe" ] || cp "build-windows/tests/standins/$tool.exe" "$system_folder/$tool.exe"
  done
  cd build-windows
  # A test that runs out of time is run again, up to three times in all, and its time-out stays in
  # the log; a hang that comes back each time, or a test that fails, fails the run. (The time-outs
  # seen so far were tests that had passed while a helper of Wine held their output pipe open:
  # scripts/wine-run.sh keeps that pipe away from them.)
  ctest --output-on-failure -j2 --timeout 240 --repeat after-timeout:3 "$@"
' "$@"
