#!/usr/bin/env bash
# Renders app/window/icons/tavrolin.svg into the committed PNGs and the Windows .ico.
# Run after changing the SVG; the build itself never needs these tools.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh icons

icons=app/window/icons
sizes=(16 24 32 48 64 128 256)
pngs=()
for size in "${sizes[@]}"; do
  png="$icons/tavrolin-$size.png"
  rsvg-convert --width "$size" --height "$size" "$icons/tavrolin.svg" -o "$png"
  # No timestamps or other metadata, so unchanged art gives unchanged files.
  convert "$png" -strip -define png:exclude-chunks=date,time "$png"
  pngs+=("$png")
done
# Each size drawn from the SVG rather than scaled down from the largest.
convert "${pngs[@]}" "$icons/tavrolin.ico"
identify "$icons/tavrolin.ico"
