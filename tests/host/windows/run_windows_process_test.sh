#!/usr/bin/env bash
# Cross-compiles host/windows_process.cpp with its test program and the
# executable's resources (MinGW-w64, posix threads) and runs it under Wine in
# a fresh prefix. Exits 77 (skipped) when the cross compiler or Wine is
# missing.
#
# Usage: run_windows_process_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail

source_dir=$1
work_dir=$2

compiler=$(command -v x86_64-w64-mingw32-g++-posix || true)
windres=$(command -v x86_64-w64-mingw32-windres || true)
wine=$(command -v wine64 || command -v wine || true)
if [ -z "$compiler" ] || [ -z "$windres" ] || [ -z "$wine" ]; then
    echo "skipped: needs x86_64-w64-mingw32-g++-posix, x86_64-w64-mingw32-windres and wine" \
         "(Debian: g++-mingw-w64-x86-64-posix wine wine64)"
    exit 77
fi

mkdir -p "$work_dir"
"$windres" --input-format=rc --output-format=coff -I "$source_dir/host/windows" \
    "$source_dir/host/windows/norvane.rc" "$work_dir/norvane_resources.o"
"$compiler" -std=c++20 -Wall -Wextra -Wpedantic -Werror -O1 -static \
    -DNORVANE_WITH_RESOURCES -I "$source_dir" \
    "$source_dir/host/windows_process.cpp" \
    "$source_dir/tests/host/windows/windows_process_test.cpp" \
    "$work_dir/norvane_resources.o" \
    -lole32 -lshell32 -lversion -o "$work_dir/windows_process_test.exe"

prefix=$(mktemp -d)
cleanup() {
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT

# No Mono or Gecko installer prompts while the prefix is created.
WINEDEBUG=-all LANG=C.UTF-8 WINEPREFIX="$prefix" WINEDLLOVERRIDES="mscoree,mshtml=" \
    "$wine" "$work_dir/windows_process_test.exe" "输入/输出" "a b" "é"
