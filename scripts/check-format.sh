#!/usr/bin/env bash
# Fails, naming each file and showing what would change, when clang-format (Debian 12's, with the
# repository's .clang-format) would change a tracked C++ file.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || {
  echo "check-format: clang-format is not installed (scripts/setup.sh installs it)" >&2
  exit 1
}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
  # A tree without its history: every C++ file outside the build folders.
  mapfile -d '' files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) \
    -type f -print0 | sort -z)
fi
[ ${#files[@]} -gt 0 ] || { echo "check-format: no tracked C++ files" >&2; exit 1; }
if ! printf '%s\0' "${files[@]}" | xargs -0 clang-format --style=file --dry-run --Werror; then
  echo "check-format: run clang-format -i on the files named above" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files as clang-format writes them"
