#!/usr/bin/env bash
# Cross-builds the Windows launcher from Debian 12 with MinGW-w64: installs what it needs (Debian
# packages only), unpacks Debian's SDL2 and Dear ImGui source packages, builds SDL2 and GoogleTest
# statically into a prefix, then configures and builds the project into build-windows/. The ready folder is
# build-windows/package/ (corvel-launcher.exe, the stand-in corvel.exe and the tests' helpers).
# Extra arguments go to the project's CMake configure step (e.g. -DVANTREL_TESTS=OFF).
# VANTREL_WINDOWS_BUILD names another folder for the project's build (a release build beside the
# development one); SDL2, GoogleTest and the sources stay in build-windows/ and serve both:
#
#   VANTREL_WINDOWS_BUILD=build-windows-release scripts/build-windows.sh -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
shared="$root/build-windows"
out="$root/${VANTREL_WINDOWS_BUILD:-build-windows}"
sources="$shared/sources"
prefix="$shared/prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
launchers=()
command -v ccache >/dev/null && launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

scripts/install-packages.sh packages-build.txt packages-test.txt packages-windows.txt

# Debian's source packages of SDL2 and Dear ImGui, fetched by apt-get from the machine's own Debian
# mirrors. A machine whose apt lists no source packages gets a private apt configuration in
# build-windows/apt for these calls alone: a deb-src twin of its Debian sources (same addresses,
# suites and keys), with its own package lists. The machine's apt configuration stays as it was.
fetch_sources() {
  local apt_options=()
  if ! apt-get source --print-uris -qq libsdl2 >/dev/null 2>&1; then
    local apt_dir="$shared/apt"
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      # Every stanza that lists binary packages, as the same stanza for source packages.
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /(^|\n)Types:([^\n]*[ \t])?deb([ \t\n]|$)/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
        /etc/apt/sources.list.d/debian.sources > "$apt_dir/sources.list.d/deb-src.sources"
    else
      grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$apt_dir/sources.list.d/deb-src.list"
    fi
    apt_options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
                 -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
    apt-get "${apt_options[@]}" update -qq
  fi
  (cd "$sources" && apt-get "${apt_options[@]}" source -qq libsdl2 imgui)
}

mkdir -p "$sources"
if ! compgen -G "$sources/libsdl2-2*/CMakeLists.txt" >/dev/null || ! compgen -G "$sources/imgui-1*/imgui.cpp" >/dev/null; then
  fetch_sources
fi
sdl_source=$(compgen -G "$sources/libsdl2-2*/CMakeLists.txt" | head -n1 | xargs dirname)
imgui_source=$(compgen -G "$sources/imgui-1*/imgui.cpp" | head -n1 | xargs dirname)

# SDL2, static, into the prefix (once; a later run reuses it).
if [ ! -f "$prefix/lib/libSDL2.a" ]; then
  cmake -S "$sdl_source" -B "$shared/sdl2-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" "${launchers[@]}" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF > "$shared/sdl2-configure.log"
  cmake --build "$shared/sdl2-build" > "$shared/sdl2-build.log"
  cmake --install "$shared/sdl2-build" > "$shared/sdl2-install.log"
fi

# GoogleTest for the test programs, static, into the same prefix.
if [ ! -f "$prefix/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "$shared/gtest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" "${launchers[@]}" \
    -DBUILD_GMOCK=OFF -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF > "$shared/gtest-configure.log"
  cmake --build "$shared/gtest-build" > "$shared/gtest-build.log"
  cmake --install "$shared/gtest-build" > "$shared/gtest-install.log"
fi

# stb's headers: Debian's copies, the ones the Linux build uses.
mkdir -p "$prefix/include/stb"
cp -u /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h /usr/include/stb/stb_truetype.h "$prefix/include/stb/"

cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVANTREL_WINDOWS_PREFIX="$prefix" \
  -DVANTREL_IMGUI_SOURCE_DIR="$imgui_source" "${launchers[@]}" "$@"
cmake --build "$out"

# A statically linked launcher imports system DLLs only.
imports=$(x86_64-w64-mingw32-objdump -p "$out/package/corvel-launcher.exe" | sed -n 's/^\s*DLL Name: //p')
for dll in $imports; do
  case "${dll,,}" in
    lib*|sdl2*) echo "corvel-launcher.exe needs $dll beside it" >&2; exit 1 ;;
  esac
done
echo "Windows package: $out/package (imports: $(echo $imports))"
