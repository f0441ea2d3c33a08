#!/usr/bin/env bash
# Makes the README pictures with the programs already built and checks each
# came out at the size of what it shows.
#   screenshot_checks.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source="$1"
build="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

bash "$source/tools/make_screenshots.sh" --no-build --build-dir "$build" --out "$work" ||
  fail "make_screenshots.sh failed"

# Width and height from a PNG's header.
png_size() {
  local bytes
  bytes=($(od -An -tu1 -j16 -N8 "$1"))
  echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))x$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}

# The window and dialogs have fixed sizes; the PDF page is an A4 sheet 900 pixels wide;
# the mood calendar is as wide as the statistics window's trend view lets it be; the
# summary page is the whole sheet at 300 dpi; the merge dialog has its fixed sizes.
for expected in main-window:950x950 calendar:400x350 statistics:550x600 search:950x950 pdf-page:900x1274 \
  trend:550x600 mood-calendar:514x405 pdf-summary:2480x3509 merge-preview:640x270 merge-conflict:980x800; do
  name="${expected%%:*}"
  file="$work/$name.png"
  [ -s "$file" ] || fail "$name.png was not made"
  [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$name.png is not a PNG"
  size="$(png_size "$file")"
  [ "$size" = "${expected#*:}" ] || fail "$name.png is $size, expected ${expected#*:}"
done
echo "pictures made"
