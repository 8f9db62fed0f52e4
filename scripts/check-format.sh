#!/usr/bin/env bash
# Fails when a C++ source of the tree drifts from .clang-format (run by CTest as format_check).
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=""
for c in clang-format-14 clang-format; do
  if command -v "$c" >/dev/null 2>&1; then fmt="$c"; break; fi
done
if [ -z "$fmt" ]; then
  echo "check-format: no clang-format installed (scripts/deps.sh installs it)" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -co --exclude-standard '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
drifted=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! "$fmt" --dry-run -Werror "$f" >/dev/null 2>&1; then drifted+=("$f"); fi
done
if [ ${#drifted[@]} -gt 0 ]; then
  echo "check-format: these files drift from .clang-format (fix with: $fmt -i <file>):" >&2
  printf '  %s\n' "${drifted[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
