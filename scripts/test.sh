#!/usr/bin/env bash
# Builds everything and runs every test: the suites under AddressSanitizer
# and UndefinedBehaviorSanitizer (preset 'dev'), the same suites built
# optimised (preset 'release', what scripts/run.sh starts), the Debian package
# made from it installed into a scratch root and started, then each fuzz
# target for a bounded time (preset 'fuzz', clang + libFuzzer). Fails on the
# first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset dev
cmake --build --preset dev --parallel "$(nproc)"
ctest --preset dev --parallel "$(nproc)"

cmake --preset release
cmake --build --preset release --parallel "$(nproc)"
ctest --preset release --parallel "$(nproc)"
bash scripts/package_test.sh

cmake --preset fuzz
cmake --build --preset fuzz --parallel "$(nproc)"
ctest --preset fuzz --parallel "$(nproc)"
