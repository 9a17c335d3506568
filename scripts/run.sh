#!/usr/bin/env bash
# Builds Norvane (preset 'release') and starts it against the simulated
# amplifier. Arguments are passed on to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset release
cmake --build --preset release

program=build/release/host/Norvane
if [ ! -x "$program" ]; then
    echo "The Norvane window is not built yet: this checkout holds the protocol core only." >&2
    echo "Run 'bash scripts/test.sh' to build and test it." >&2
    exit 1
fi
exec "$program" --simulate "$@"
