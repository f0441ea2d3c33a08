#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its two drawings; the PNGs are committed so
# that neither the build nor the installed program needs an SVG renderer.
#   bash tools/render_icons.sh      (needs rsvg-convert: apt-get install librsvg2-bin)
set -euo pipefail

icons="$(cd "$(dirname "${BASH_SOURCE[0]}")/../resources/icons" && pwd)"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }

# Below 48 pixels the full drawing turns to mush; the small one has fewer, bolder shapes.
for size in 16 24 32; do
  rsvg-convert -w "$size" -h "$size" "$icons/doran-diary-small.svg" -o "$icons/doran-diary-$size.png"
done
for size in 48 64 128 256 512; do
  rsvg-convert -w "$size" -h "$size" "$icons/doran-diary.svg" -o "$icons/doran-diary-$size.png"
done
