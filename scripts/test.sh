#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests under AddressSanitizer
# and UndefinedBehaviorSanitizer (preset 'dev'), then each fuzz target for a
# bounded time (preset 'fuzz', clang + libFuzzer). Fails on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset dev
cmake --build --preset dev
ctest --preset dev

cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz
