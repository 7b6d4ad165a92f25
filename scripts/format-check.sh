#!/usr/bin/env bash
# Fails when a C++ file of the tree does not follow .clang-format, naming the
# files and the command that fixes them. Uses clang-format 14, the version the
# install script pins; formatting differs between versions.
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=$(command -v clang-format-14 || true)
if [ -z "$fmt" ]; then
  echo "format-check: clang-format-14 not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(find src apps tests tools bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
bad=()
for f in "${files[@]}"; do
  "$fmt" --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ "${#bad[@]}" -gt 0 ]; then
  echo "format-check: ${#bad[@]} of ${#files[@]} files do not follow .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "fix with: clang-format-14 -i <file>..." >&2
  exit 1
fi
echo "format-check: ${#files[@]} files follow .clang-format"
