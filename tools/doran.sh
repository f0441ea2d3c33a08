#!/usr/bin/env bash
# One entry point for setting up, building, running and testing 도란일기.
#   tools/doran.sh run    install what is missing, build (Release), start the program here
#   tools/doran.sh test   install what is missing, build (Release), run the whole test suite
#   tools/doran.sh package  install what is missing, build (Release), make the Debian package in the build folder
# Both are safe to repeat: installed packages are left alone and the build is incremental.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DORAN_BUILD_DIR:-$here/build}"

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libsqlite3-dev
  fonts-nanum fonts-noto-cjk fonts-noto-color-emoji
  poppler-utils
  desktop-file-utils appstream dpkg-dev
  zlib1g-dev
  libspng-dev libheif-dev qt6-image-formats-plugins
  e2fsprogs
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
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

build_release() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    # A compiler cache, where one is installed, makes rebuilds of other checkouts quick.
    local launcher=()
    if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
  fi
  cmake --build "$build" --parallel "$(nproc)"
}

case "${1:-}" in
  run)
    install_missing
    build_release
    exec "$build/app/DoranDiary" "${@:2}"
    ;;
  test)
    install_missing
    build_release
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600
    ;;
  package)
    install_missing
    build_release
    cd "$build"
    cpack -G DEB
    ;;
  *)
    echo "usage: $0 run|test|package" >&2
    exit 2
    ;;
esac
