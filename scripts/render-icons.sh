#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its SVG into resources/icons/<size>/. Run it after
# changing the SVG and commit the PNGs with it; the build installs them as they are.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v rsvg-convert >/dev/null; then
  echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
  exit 1
fi
svg=resources/icons/org.hollowfern.Hollowfern.svg
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "resources/icons/$size"
  rsvg-convert --width "$size" --height "$size" "$svg" \
    --output "resources/icons/$size/org.hollowfern.Hollowfern.png"
done
