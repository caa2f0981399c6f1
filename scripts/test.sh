#!/usr/bin/env bash
# Builds everything and runs every test: once plainly, once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" tests
jobs="$(nproc)"
"$root/scripts/build.sh" build
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
"$root/scripts/build.sh" build-sanitize -DVIEWER_SANITIZE=ON
ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs"
