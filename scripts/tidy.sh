#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy, every finding an error) over each tracked C++ source
# that the build compiles, through build/compile_commands.json, as many at once as there are cores
# (HF_TIDY_JOBS sets another count).
# With file arguments, only those. Configure first (scripts/setup.sh --configure-only) and build
# once, so that the generated headers exist.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-tidy >/dev/null || {
  echo "tidy: clang-tidy is not installed (scripts/setup.sh installs it)" >&2
  exit 1
}
[ -f build/compile_commands.json ] || {
  echo "tidy: no build/compile_commands.json; run scripts/setup.sh first" >&2
  exit 1
}
if [ $# -gt 0 ]; then
  files=("$@")
else
  # The sources of the compilation database that are ours (not Qt's generated ones), without the
  # fence test, which must not compile.
  root="$PWD/"
  mapfile -t files < <(grep -o '"file": *"[^"]*"' build/compile_commands.json |
    sed -e 's/^"file": *"//' -e 's/"$//' -e "s|^$root||" |
    grep -v -e '^/' -e '^build' -e '^tests/fence/' -e '^cmake/' | sort -u)
fi
[ ${#files[@]} -gt 0 ] || { echo "tidy: nothing to check" >&2; exit 1; }
start=$SECONDS
if ! printf '%s\n' "${files[@]}" | xargs -P"${HF_TIDY_JOBS:-$(nproc)}" -n4 clang-tidy -p build --quiet; then
  echo "tidy: clang-tidy reported the findings above" >&2
  exit 1
fi
echo "tidy: ${#files[@]} files clean in $((SECONDS - start)) s"
