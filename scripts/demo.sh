#!/usr/bin/env bash
# Builds Kavrel and runs the bundled example application.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" --target kavrel >/dev/null
exec build/release/kavrel exec examples/hello/hello.par "$@"
