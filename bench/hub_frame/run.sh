#!/usr/bin/env bash
# Measures the hub window under a virtual display with Mesa's software renderer: first frame,
# CPU per frame against a bare frame, the idle hub's share of a core with the focus and without it
# (target without: under 5%), and peak memory, with and without the game's pictures.
#   bench/hub_frame/run.sh [BUILD_FOLDER]
# A Windows build folder (build-windows/, made by scripts/build-windows.sh) is measured under Wine
# in a prefix of its own; its peak memory is that of Wine's process, Wine's own libraries included,
# and the CPU time of Wine's server (another process) is printed after each run.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$(cd "${1:-build}" && pwd)"
if [ -e "$build/bench/hub_frame/hub-frame-bench.exe" ]; then
  source scripts/wine-session.sh
  wine_on_display '
    build=$1
    work="$TMPDIR/hub-bench"
    wine "$build/tools/draw-artwork.exe" --bti-samples "$work/dataDir/eng_tex/screen" >/dev/null
    # The CPU time of the Wine server (the newest one: this session started it) in clock ticks;
    # 0 where pgrep is missing.
    server_ticks() {
      local pid
      pid=$(pgrep -n wineserver 2>/dev/null) && awk "{ print \$14 + \$15 }" "/proc/$pid/stat" || echo 0
    }
    run() {
      local before
      before=$(server_ticks)
      /usr/bin/time -f "peak resident memory: %M KiB, whole run %e s" wine "$build/bench/hub_frame/hub-frame-bench.exe" "$@"
      echo "Wine server CPU during the run: $(( ($(server_ticks) - before) * 1000 / $(getconf CLK_TCK) )) ms"
    }
    echo "== hub without game pictures (Windows build, under Wine)"
    run --frames 300
    echo "== hub with the sample game pictures (slideshow; Windows build, under Wine)"
    run --frames 300 --data-dir "$(winepath -w "$work/dataDir")"
  ' "$build"
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/tools/draw-artwork" --bti-samples "$work/dataDir/eng_tex/screen" >/dev/null
run() {
  xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 \
    /usr/bin/time -f "peak resident memory: %M KiB, whole run %e s" "$build/bench/hub_frame/hub-frame-bench" "$@"
}
echo "== hub without game pictures"
run --frames 300
echo "== hub with the sample game pictures (slideshow)"
run --frames 300 --data-dir "$work/dataDir"
