#!/usr/bin/env bash
# Builds everything and starts bookview in this terminal; arguments go to bookview.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" build >&2
PATH="$root/build:$PATH" exec "$root/build/bookview" "$@"
