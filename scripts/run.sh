#!/usr/bin/env bash
# Builds Hollowfern and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. Start Hollowfern under a virtual display with:" >&2
  echo "  xvfb-run -a build/app/hollowfern" >&2
  exit 1
fi
exec build/app/hollowfern
