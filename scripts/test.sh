#!/usr/bin/env bash
# Builds everything and runs every test: once plainly, once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Both runs are made and reported even when the first fails; the exit
# status is non-zero when either failed.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" tests || exit 1
jobs="$(nproc)"

# Builds into the folder with the options, then runs its tests; non-zero when either step failed.
build_and_test() {
  local folder="$1"
  shift
  "$root/scripts/build.sh" "$folder" "$@" && ctest --test-dir "$root/$folder" --output-on-failure -j "$jobs"
}

failed=()
build_and_test build || failed+=("build (plain)")
build_and_test build-sanitize -DVIEWER_SANITIZE=ON || failed+=("build-sanitize (AddressSanitizer, UndefinedBehaviorSanitizer)")

if ((${#failed[@]} > 0)); then
  printf 'test.sh: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "test.sh: both builds passed every test"
