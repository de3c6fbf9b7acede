#!/usr/bin/env bash
# Applies the repository's .clang-format to every hand-written C++ file, or with
# --check only reports the files that differ (CI runs that). Generated files keep
# their generator's layout: the CLDR tables and blobs, the toolkit's generated
# interface and the HTML entity table.
set -euo pipefail
cd "$(dirname "$0")/../.."
generated='^(orvo/i18n/cldr_blobs\.(cpp|h)|orvo/i18n/tables\.cpp|orvo/ui/api_gen[^/]*|orvo/ui/markdown/parser/entity_table\.(cpp|h)|apps/mac/internal/features/english/sound_assets\.cpp)$'
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -Ev "$generated")
if [[ "${1:-}" == "--check" ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format --dry-run --Werror
  echo "format: ${#files[@]} files follow .clang-format"
else
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format -i
fi
