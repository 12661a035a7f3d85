#!/usr/bin/env bash
# Measures the hub window under a virtual display with Mesa's software renderer: first frame,
# CPU per frame against a bare frame, the idle hub's share of a core with the focus and without it
# (target without: under 5%), and peak memory, with and without the game's pictures.
#   bench/hub_frame/run.sh [BUILD_FOLDER]
set -euo pipefail
build="$(cd "${1:-$(dirname "$0")/../../build}" && pwd)"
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
