#!/usr/bin/env bash
# Builds the Windows launcher and its tests (scripts/build-windows.sh) and runs the whole suite
# under Wine, on a virtual display with Mesa's software renderer. Wine gets a HOME and a prefix of
# its own in a temporary folder, removed at the end: it never writes into the real home, and its
# desktop and menu folders are not the user's. --skip-build runs the suite of the existing build
# (the test command builds in a stage of its own); other arguments go to ctest (e.g. -R Unit).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --skip-build ]; then
  shift
else
  scripts/build-windows.sh
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-wine-XXXXXX")
# A second volume for the tests that move an installation across drives: a folder on /dev/shm (a
# file system of its own) that Wine sees as drive V:. Only those tests write there; it is removed
# with the rest.
volume=""
if [ -d /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$scratch")" ]; then
  volume=$(mktemp -d /dev/shm/vantrel-wine-volume-XXXXXX)
fi
cleanup() {
  local status=$?
  WINEPREFIX="$scratch/prefix" HOME="$scratch/home" wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
  [ -z "$volume" ] || rm -rf "$volume"
  exit "$status"
}
trap cleanup EXIT

mkdir -p "$scratch/home" "$scratch/tmp"
export HOME="$scratch/home"
export WINEPREFIX="$scratch/prefix"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export TMPDIR="$scratch/tmp"
export WINEDEBUG=-all
# No menu entries or desktop links, no .NET or Gecko installers.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
export LIBGL_ALWAYS_SOFTWARE=1
# Wine stores Windows' Unicode file names under the Unix locale's character set: without a UTF-8
# locale (a bare machine or a CI job has none set) names such as "テスト.bmg" cannot be made at all.
# C.UTF-8 is part of every Debian system.
export LC_ALL=C.UTF-8
unset LANGUAGE

export VANTREL_WINE_VOLUME="$volume"

# One virtual display for the prefix's start and every test; a persistent, warmed server, so that
# each test's Wine process starts quickly and is not held open after it ends.
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  set -euo pipefail
  wine wineboot --init >/dev/null 2>&1
  wineserver -w
  wineserver -p
  wine cmd /c exit >/dev/null 2>&1 </dev/null
  if [ -n "$VANTREL_WINE_VOLUME" ]; then
    ln -sfn "$VANTREL_WINE_VOLUME" "$WINEPREFIX/dosdevices/v:"
    export VANTREL_TEST_OTHER_VOLUME="V:\\"
  fi
  # Wine has no curl.exe or tar.exe in its system folder: the stand-ins of the suite take their place.
  system_folder="$WINEPREFIX/drive_c/windows/system32"
  for tool in curl tar; do
    [ -e "$system_folder/$tool.exe" ] || cp "build-windows/tests/standins/$tool.exe" "$system_folder/$tool.exe"
  done
  cd build-windows
  # Now and then a Wine process does not end after its test has passed (about one in two hundred,
  # seen with tests that start no program at all): a test that runs out of time is run again, up
  # to three times in all. Only a time-out is retried; a test that fails fails the run at once.
  ctest --output-on-failure -j2 --timeout 240 --repeat after-timeout:3 "$@"
' test-windows "$@"
