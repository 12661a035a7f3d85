# Sourced by the scripts that run the Windows build under Wine (scripts/test-windows.sh,
# bench/hub_frame/run.sh). Gives Wine a HOME and a prefix of its own in a temporary folder, removed
# when the sourcing script ends: Wine never writes into the real home, and its desktop and menu
# folders are not the user's. Then `wine_on_display SCRIPT [ARGUMENTS...]` runs the bash SCRIPT on
# a virtual display with Mesa's software renderer, once the prefix is made and its server warm.

wine_scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-wine-XXXXXX")
# A second volume for the tests that move an installation across drives: a folder on /dev/shm (a
# file system of its own) that Wine sees as drive V:. Only those tests write there; it is removed
# with the rest.
wine_volume=""
if [ -d /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$wine_scratch")" ]; then
  wine_volume=$(mktemp -d /dev/shm/vantrel-wine-volume-XXXXXX)
fi
wine_cleanup() {
  local status=$?
  WINEPREFIX="$wine_scratch/prefix" HOME="$wine_scratch/home" wineserver -k 2>/dev/null || true
  # A test that takes the right to write away makes a folder immutable (chattr +i) and gives it
  # back when it ends; one that was killed on the way leaves it so.
  rm -rf "$wine_scratch" 2>/dev/null || { chattr -R -i "$wine_scratch" 2>/dev/null; rm -rf "$wine_scratch"; }
  [ -z "$wine_volume" ] || rm -rf "$wine_volume"
  exit "$status"
}
trap wine_cleanup EXIT

mkdir -p "$wine_scratch/home" "$wine_scratch/tmp"
export HOME="$wine_scratch/home"
export WINEPREFIX="$wine_scratch/prefix"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export TMPDIR="$wine_scratch/tmp"
export WINEDEBUG=-all
# No menu entries or desktop links, no .NET or Gecko installers.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
export LIBGL_ALWAYS_SOFTWARE=1
# Wine stores Windows' Unicode file names under the Unix locale's character set: without a UTF-8
# locale (a bare machine or a CI job has none set) names such as "テスト.bmg" cannot be made at all.
# C.UTF-8 is part of every Debian system.
export LC_ALL=C.UTF-8
unset LANGUAGE
export VANTREL_WINE_VOLUME="$wine_volume"

wine_on_display() {
  local script=$1
  shift
  # One virtual display for the prefix's start and everything after it; a persistent, warmed
  # server, so that each Wine process starts quickly and is not held open after it ends.
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    set -euo pipefail
    wine wineboot --init >/dev/null 2>&1
    wineserver -w
    # The drive is made while no Wine runs, so that the mount manager of the next start lists it
    # as a local fixed drive (the disc search looks at those); one made while Wine runs is not.
    if [ -n "$VANTREL_WINE_VOLUME" ]; then
      ln -sfn "$VANTREL_WINE_VOLUME" "$WINEPREFIX/dosdevices/v:"
      export VANTREL_TEST_OTHER_VOLUME="V:\\"
    fi
    wineserver -p
    wine cmd /c exit >/dev/null 2>&1 </dev/null
    '"$script" wine-session "$@"
}
