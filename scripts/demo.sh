#!/usr/bin/env bash
# Builds the launcher, makes the project's sample disc, installs it with the launcher's command
# line, and starts the installed game (the stand-in corvel.exe reports what it received).
# It builds only what it runs: the package (launcher and stand-in game) and the sample-disc tool.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh packages-build.txt
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TESTS=OFF
cmake --build build --target corvel-launcher standin_game sample-disc
demo=build/demo
rm -rf "$demo"
mkdir -p "$demo"
echo "== Making the sample disc"
build/tools/sample-disc "$demo/sample-disc.iso"
echo "== Installing it"
build/package/corvel-launcher.exe --rom "$demo/sample-disc.iso" --install-dir "$demo/Project Vantrel" --extract-only
echo "== Playing"
exec "$demo/Project Vantrel/corvel-launcher.exe" --play
