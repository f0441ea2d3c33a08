#!/usr/bin/env bash
# One entry point for setting up, building, running and testing 도란일기.
#   tools/doran.sh run      install what building and running need, build the program (Release), start it here
#   tools/doran.sh test     the same and the test suite's tools, build everything (Release), run the whole
#                           test suite
#   tools/doran.sh package  the same as run and the packaging tools, build everything (Release), make the
#                           Debian package in the build folder and check it with lintian
#   tools/doran.sh bench    the same as run and the tools the benchmark compares with, build the benchmark
#                           (Release) and run it; further arguments go to doran-bench
# All are safe to repeat: installed packages are left alone and the build is incremental. "run" installs
# and builds only the program, so that the first start on a new machine waits neither for the tools of
# the tests and the package nor for building the tests and benchmarks.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DORAN_BUILD_DIR:-$here/build}"

# Configuring (which reads the tests' CMake files too), building and running the program.
program_packages=(
  cmake g++ make pkg-config
  qt6-base-dev libsqlite3-dev zlib1g-dev libspng-dev libheif-dev
  qt6-image-formats-plugins qt6-translations-l10n
  fonts-nanum fonts-noto-cjk fonts-noto-color-emoji
)
# What the test suite calls: pdftotext, pdftoppm and pdfinfo; desktop-file-validate; appstreamcli;
# dpkg-shlibdeps, file and lintian for the package it makes; mkfs.ext4 for the small file systems.
test_packages=(
  poppler-utils desktop-file-utils appstream dpkg-dev file lintian e2fsprogs
)
# What making and checking the package calls: dpkg-shlibdeps and file (through cpack), lintian.
package_packages=(
  dpkg-dev file lintian
)

# What the benchmark runs beside the program: vipsthumbnail, the photo case's peer tool.
bench_packages=(
  libvips-tools
)

# Installs those of the named packages that are missing, updating the package lists only then.
install_missing() {
  local missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Builds the named targets, or everything.
build_release() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    # A compiler cache, where one is installed, makes rebuilds of other checkouts quick.
    local launcher=()
    if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
  fi
  local targets=()
  if (($#)); then targets=(--target "$@"); fi
  cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
}

case "${1:-}" in
  run)
    install_missing "${program_packages[@]}"
    build_release DoranDiary
    exec "$build/app/DoranDiary" "${@:2}"
    ;;
  test)
    install_missing "${program_packages[@]}" "${test_packages[@]}"
    build_release
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600
    ;;
  package)
    install_missing "${program_packages[@]}" "${package_packages[@]}"
    build_release
    cd "$build"
    rm -f doran-diary_*.deb
    cpack -G DEB
    lintian --fail-on error,warning doran-diary_*.deb
    ;;
  bench)
    install_missing "${program_packages[@]}" "${bench_packages[@]}"
    build_release doran-bench
    exec "$build/bench/doran-bench" "${@:2}"
    ;;
  *)
    echo "usage: $0 run|test|package|bench" >&2
    exit 2
    ;;
esac
