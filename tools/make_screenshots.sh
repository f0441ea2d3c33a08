#!/usr/bin/env bash
# Makes the README's pictures again: docs/main-window.png, docs/calendar.png,
# docs/statistics.png, docs/search.png, docs/pdf-page.png, docs/trend.png,
# docs/mood-calendar.png, docs/pdf-summary.png, and the merge's
# docs/merge-preview.png and docs/merge-conflict.png, from a generated sample
# diary on a fixed day, so that running it twice gives the same pictures.
#   bash tools/make_screenshots.sh [--out DIR] [--build-dir DIR] [--no-build]
#     --out DIR        write the pictures there instead of docs/
#     --build-dir DIR  the build to use (default: $DORAN_BUILD_DIR, else build/)
#     --no-build       use the programs already built there
# Needs pdftoppm (Debian package poppler-utils); no X server.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DORAN_BUILD_DIR:-$here/build}"
out="$here/docs"
do_build=1

while (($#)); do
  case "$1" in
    --out) out="${2:?--out needs a folder}"; shift 2 ;;
    --build-dir) build="${2:?--build-dir needs a folder}"; shift 2 ;;
    --no-build) do_build=0; shift ;;
    -h|--help) sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "make_screenshots.sh: unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done

# The sample diary and the day the pictures show. This seed's first user has,
# on that day, a photo and words in both mood frames, and that month so far
# holds five different low words and more high ones: few enough that the
# statistics window shows both boxes, each with its medals and ranks 4 and 5.
seed=4
day=2025-07-15

command -v pdftoppm >/dev/null ||
  { echo "make_screenshots.sh: pdftoppm is missing (apt-get install poppler-utils)" >&2; exit 1; }

if ((do_build)); then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build "$build" --parallel "$(nproc)" --target doran-sample-diary doran-screenshots
fi
sample_tool="$build/tools/sample_diary/doran-sample-diary"
shot_tool="$build/tools/screenshots/doran-screenshots"
for tool in "$sample_tool" "$shot_tool"; do
  [ -x "$tool" ] || { echo "make_screenshots.sh: $tool is not built" >&2; exit 1; }
done

# Every note of the diary is a committed save; in memory that takes seconds
# instead of a disk flush per note.
scratch_parent="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch_parent=/dev/shm
fi
work="$(mktemp -d "$scratch_parent/doran-screenshots.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Runs a tool with its figures on standard output dropped and its complaints
# shown, less the progress lines and the offscreen platform's notes about
# what it cannot do, which are not ours.
quietly() {
  local status=0
  "$@" >/dev/null 2>"$work/stderr" || status=$?
  grep -v -E -e '^[0-9]+%  \(' -e '^QStandardPaths: XDG_RUNTIME_DIR' \
    -e 'does not support propagateSizeHints' "$work/stderr" >&2 || true
  return "$status"
}

quietly "$sample_tool" --seed "$seed" --users 2 --observers 2 --years 1 \
  --photo-share 0.5 --photo-pool 12 --last-day "$day" "$work/sample.db"
quietly "$shot_tool" --date "$day" --out "$work/shots" "$work/sample.db"
# 900 pixels wide, like the page as the program lays it out.
pdftoppm -png -singlefile -scale-to-x 900 -scale-to-y -1 "$work/shots/pdf-page.pdf" "$work/shots/pdf-page"
# The summary page as printed: the whole A4 sheet at 300 dpi.
pdftoppm -png -singlefile -r 300 -f 1 -l 1 "$work/shots/pdf-summary.pdf" "$work/shots/pdf-summary"

mkdir -p "$out"
for name in main-window calendar statistics search pdf-page trend mood-calendar pdf-summary merge-preview merge-conflict; do
  cp "$work/shots/$name.png" "$out/$name.png"
  echo "$out/$name.png"
done
