#!/usr/bin/env bash
# Lays out a release of Project Vantrel from a built launcher and a game folder, and packs it the
# way the launcher's Update accepts a download:
#
#   OUT/ProjectVantrel-VERSION-win64/            the release folder (linux-x86_64 for Linux)
#   OUT/ProjectVantrel-VERSION-win64.zip         that folder, zipped
#   OUT/ProjectVantrel-VERSION-win64.zip.sha256  "DIGEST  NAME.zip", as sha256sum writes it
#
# Both systems get a zip: the launcher's Update takes only a file named .zip (on Linux it unpacks
# it with bsdtar, which keeps the programs' executable modes).
#
# From the game folder it takes what an install copies out of a release, and nothing else: the
# game builds (corvel.exe and its variants such as corvel-pal.exe), every .dll, the vr and
# LICENSES folders and the four documents. A release must hold vr/actions.json and openvr_api.dll
# (the Update refuses a download without them, as the flat base port lacks them) and a LICENSES
# folder; --placeholders fills in the missing ones with marked stand-ins, for development
# packages made from the stand-in game.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: scripts/package-release.sh [--placeholders] [--version X.Y.Z] [--out FOLDER] windows|linux LAUNCHER GAME_FOLDER

  windows|linux   the system the launcher and the game are built for
  LAUNCHER        the built corvel-launcher.exe (e.g. build-windows/package/corvel-launcher.exe)
  GAME_FOLDER     the game's own files: corvel.exe, its DLLs, vr/actions.json, openvr_api.dll, LICENSES/
  --placeholders  make marked stand-ins for a missing vr/actions.json, openvr_api.dll and LICENSES
                  (development packages only)
  --version       the release's version (default: the project's version in CMakeLists.txt)
  --out           where the folder, the zip and its .sha256 go (default: build/release)
EOF
}

fail() {
  echo "package-release: $*" >&2
  exit 1
}

root=$(cd "$(dirname "$0")/.." && pwd)
placeholders=no
version=
out=
while [ $# -gt 0 ]; do
  case "$1" in
    --placeholders) placeholders=yes; shift ;;
    --version) [ $# -ge 2 ] || { usage >&2; exit 2; }; version=$2; shift 2 ;;
    --out) [ $# -ge 2 ] || { usage >&2; exit 2; }; out=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -eq 3 ] || { usage >&2; exit 2; }
system=$1
launcher=$2
game=$3

case "$system" in
  windows) suffix=win64 ;;
  linux) suffix=linux-x86_64 ;;
  *) usage >&2; exit 2 ;;
esac
if [ -z "$version" ]; then
  version=$(sed -n 's/^project([^)]* VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt" | head -n1)
fi
[[ "$version" =~ ^[0-9]{1,4}(\.[0-9]{1,4}){1,3}$ ]] || fail "the version \"$version\" is not of the form 0.3.0."
[ -n "$out" ] || out="$root/build/release"
command -v bsdtar >/dev/null || fail "bsdtar is missing (Debian package libarchive-tools)."

# The first bytes of a program tell its system: "MZ" for Windows, the ELF mark for Linux.
built_for() {
  case "$(head -c 4 "$1" | od -An -tx1 | tr -d ' \n')" in
    4d5a*) echo windows ;;
    7f454c46) echo linux ;;
    *) echo "no system" ;;
  esac
}
check_program() {
  [ -f "$1" ] || fail "$1 is not a file."
  local found
  found=$(built_for "$1")
  [ "$found" = "$system" ] || fail "$1 is a program for $found, not for $system."
}

check_program "$launcher"
[ -d "$game" ] || fail "the game folder $game is not a folder."
check_program "$game/corvel.exe"
for program in "$game"/corvel-*.exe; do
  [ -e "$program" ] || continue
  [ "$(basename "$program")" = corvel-launcher.exe ] || check_program "$program"
done

name="ProjectVantrel-$version-$suffix"
mkdir -p "$out"
out=$(cd "$out" && pwd)
folder="$out/$name"
zip="$out/$name.zip"
staging=$(mktemp -d "$out/.staging-XXXXXX")
trap 'rm -rf "$staging"' EXIT
stage="$staging/$name"
mkdir "$stage"

# What an install copies out of the release folder; links are copied as what they point to, since
# the Update refuses a download that holds links.
left_out=()
shopt -s nullglob
for entry in "$game"/* "$game"/.[!.]*; do
  base=$(basename "$entry")
  lower=${base,,}
  case "$base" in
    corvel-launcher.exe|corvel-launcher.com) continue ;;  # the launcher comes from LAUNCHER
    corvel.exe|corvel-*.exe|README.txt|README-VR.md|EASTER-EGGS.md|LEGAL.md) [ -f "$entry" ] || { left_out+=("$base"); continue; } ;;
    vr|LICENSES) [ -d "$entry" ] || { left_out+=("$base"); continue; } ;;
    *) if [[ "$lower" != *.dll || ! -f "$entry" ]]; then left_out+=("$base"); continue; fi ;;
  esac
  cp -RL "$entry" "$stage/"
done
shopt -u nullglob
cp -L "$launcher" "$stage/corvel-launcher.exe"
# The Windows launcher is a windowed program; shells run it through its console companion, which
# the build puts beside it.
if [ "$system" = windows ]; then
  companion="$(dirname "$launcher")/corvel-launcher.com"
  [ -f "$companion" ] || fail "$companion is missing: the Windows launcher's console companion is built beside it."
  check_program "$companion"
  cp -L "$companion" "$stage/corvel-launcher.com"
fi

# Players download programs, not their debug information: a development build's launcher is ten
# times the size of a stripped one. The launcher is always stripped; a game build only when it
# carries debug sections, so that a game program built (and perhaps signed) for release stays as it
# came. The build folder keeps its own copies with their symbols.
case "$system" in
  windows) strip_tool=x86_64-w64-mingw32-strip; objdump_tool=x86_64-w64-mingw32-objdump ;;
  linux) strip_tool=strip; objdump_tool=objdump ;;
esac
command -v "$strip_tool" >/dev/null || fail "$strip_tool is missing (Debian package $([ "$system" = windows ] && echo binutils-mingw-w64-x86-64 || echo binutils))."
has_debug_sections() {
  "$objdump_tool" -h "$1" | awk '$2 ~ /^\.z?debug/ { found = 1 } END { exit !found }'
}
sizes=()
for program in "$stage"/corvel*.exe "$stage"/corvel-launcher.com; do
  [ -f "$program" ] || continue
  before=$(stat -c %s "$program")
  base=$(basename "$program")
  if [ "$base" = corvel-launcher.exe ] || [ "$base" = corvel-launcher.com ] || has_debug_sections "$program"; then
    "$strip_tool" --strip-all "$program" || fail "$strip_tool could not strip $base."
    ! has_debug_sections "$program" || fail "$base still carries debug sections after $strip_tool."
  fi
  after=$(stat -c %s "$program")
  if [ "$after" -ne "$before" ]; then
    sizes+=("$(printf '%-24s %12s bytes (%s before stripping)' "$base" "$after" "$before")")
  else
    sizes+=("$(printf '%-24s %12s bytes' "$base" "$after")")
  fi
done
[ ${#left_out[@]} -eq 0 ] || echo "package-release: left out of the release (an install would not copy them): ${left_out[*]}" >&2

missing=()
[ -f "$stage/vr/actions.json" ] || missing+=(vr/actions.json)
[ -f "$stage/openvr_api.dll" ] || missing+=(openvr_api.dll)
[ -d "$stage/LICENSES" ] || missing+=(LICENSES)
if [ ${#missing[@]} -gt 0 ]; then
  [ "$placeholders" = yes ] || fail "the game folder lacks ${missing[*]}: a release without them is refused by the launcher's Update (give the real files, or --placeholders for a development package)."
  note="Development placeholder made by scripts/package-release.sh: not for a release."
  for piece in "${missing[@]}"; do
    case "$piece" in
      vr/actions.json)
        mkdir -p "$stage/vr"
        printf '{\n  "placeholder": "%s",\n  "actions": []\n}\n' "$note" > "$stage/vr/actions.json" ;;
      openvr_api.dll) printf '%s\n' "$note" > "$stage/openvr_api.dll" ;;
      LICENSES)
        mkdir -p "$stage/LICENSES"
        printf '%s\n' "$note" > "$stage/LICENSES/README.txt" ;;
    esac
    echo "package-release: placeholder for $piece" >&2
  done
fi

# Plain modes, whatever the build folder had: programs executable, everything else readable.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage"/corvel*.exe
[ ! -f "$stage/corvel-launcher.com" ] || chmod 755 "$stage/corvel-launcher.com"

# The Update's limits: at most 5000 entries and 1 GiB unpacked, 512 MiB packed.
entries=$(cd "$staging" && find "$name" | LC_ALL=C sort)
count=$(printf '%s\n' "$entries" | wc -l)
[ "$count" -le 5000 ] || fail "the release holds $count entries; the launcher's Update takes at most 5000."
unpacked=$(find "$stage" -type f -printf '%s\n' | awk '{ sum += $1 } END { print sum + 0 }')
[ "$unpacked" -le 1073741824 ] || fail "the release unpacks to $unpacked bytes; the launcher's Update takes at most 1 GiB."

(cd "$staging" && printf '%s\n' "$entries" | bsdtar --format zip --options zip:compression=deflate -cf "$staging/$name.zip" -n -T -)
packed=$(stat -c %s "$staging/$name.zip")
[ "$packed" -le 536870912 ] || fail "the zip is $packed bytes; the launcher's Update takes at most 512 MiB."
digest=$(sha256sum "$staging/$name.zip" | cut -d' ' -f1)

rm -rf "$folder" "$zip" "$zip.sha256"
mv "$stage" "$folder"
mv "$staging/$name.zip" "$zip"
printf '%s  %s\n' "$digest" "$name.zip" > "$zip.sha256.part"
mv "$zip.sha256.part" "$zip.sha256"

echo "Release folder: $folder"
for line in "${sizes[@]}"; do echo "Program:        $line"; done
echo "Zip:            $zip ($packed bytes, $count entries)"
echo "SHA-256:        $digest ($zip.sha256)"
