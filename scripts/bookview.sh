#!/usr/bin/env bash
# Builds the three programs alone (no test, no test library) into build-programs/ and starts
# bookview in this terminal; arguments go to bookview.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" programs
"$root/scripts/build.sh" build-programs -DVIEWER_TESTS=OFF >&2
exec "$root/build-programs/bookview" "$@"
