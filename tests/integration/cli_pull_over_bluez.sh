#!/usr/bin/env bash
# norvane-cli pulls a preset file through the Qt Bluetooth backend from the
# mocked BlueZ, whose writes reach the simulated amplifier.
set -euo pipefail
cli=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cli" --timeout 30 device pull "$out/pulled.tuner"
size=$(stat -c %s "$out/pulled.tuner")
[ "$size" -eq 14360 ] || { echo "pulled file has $size bytes" >&2; exit 1; }
[ "$(head -c 5 "$out/pulled.tuner")" = "TUNER" ] || { echo "pulled file is no preset" >&2; exit 1; }
echo "pulled $size bytes"
