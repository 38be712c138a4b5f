#!/usr/bin/env bash
# Formats our C++ with the repository's .clang-format (clang-format 14, Debian's clang-format).
#   scripts/format.sh          formats every source, test, tool and benchmark file in place
#   scripts/format.sh --check  changes nothing; fails and lists the files that differ
set -euo pipefail
cd "$(dirname "$0")/.."

files=$(git ls-files 'source/*.cpp' 'source/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' \
                     'benchmarks/*.cpp' 'benchmarks/*.h' | grep -v '^tests/fixtures/')

if [[ "${1:-}" == "--check" ]]; then
    # shellcheck disable=SC2086
    clang-format --dry-run --Werror $files
else
    # shellcheck disable=SC2086
    clang-format -i $files
fi
