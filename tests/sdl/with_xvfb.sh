#!/usr/bin/env bash
# Runs a command against a private Xvfb server of the given screen (no window
# manager): the server picks a free display number itself (-displayfd), so
# that runs started at the same moment never share one, as `xvfb-run -a` can.
# Usage: with_xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]
set -euo pipefail
screen=$1
shift
if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is missing (scripts/setup.sh installs it)"
  exit 77
fi
number=$(mktemp)
Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp 5>"$number" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$number"' EXIT
trap 'exit 1' INT TERM HUP  # a timeout's signal still takes the server down
for _ in $(seq 200); do [ -s "$number" ] && break; sleep 0.05; done
[ -s "$number" ] || { echo "Xvfb did not start"; exit 1; }
DISPLAY=":$(head -n 1 "$number")" "$@"
