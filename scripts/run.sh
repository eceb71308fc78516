#!/usr/bin/env bash
# Builds Hollowfern and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
# Before the build: without a display there is nothing to start.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Start Hollowfern under a virtual display with:" >&2
  echo "  xvfb-run -a scripts/run.sh" >&2
  exit 1
fi
scripts/setup.sh --configure-only
cmake --build build -j"$(nproc)" --target hollowfern
exec build/app/hollowfern "$@"
