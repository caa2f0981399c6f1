#!/usr/bin/env bash
# Builds the fuzz targets as libFuzzer programs (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, no recovery) into build-fuzz/, then runs one target, or all of them one
# after another, for the given number of seconds each, on their corpora in fuzz/corpus/. An input
# that finds a fault is written to build-fuzz/findings/; once it is mended, it belongs in
# fuzz/regressions/TARGET/, which the ordinary tests replay.
#   scripts/fuzz.sh [TARGET|all] [SECONDS]     (default: all, 60)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:-all}"
seconds="${2:-60}"
targets=(key_decoder line_editor package_decoders source_parser settings help_file parameter_strings)
"$root/scripts/deps.sh" fuzz
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVIEWER_SANITIZE=ON -DVIEWER_FUZZ=ON \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
if [ "$target" != all ]; then targets=("$target"); fi
cmake --build "$build" --target "${targets[@]/#/fuzz_}"
mkdir -p "$build/findings"
for name in "${targets[@]}"; do
  # The corpus grows in a working copy; the seeds in the tree stay as they are.
  work="$build/corpus/$name"
  mkdir -p "$work"
  echo "== $name: $seconds s"
  "$build/fuzz_$name" "$work" "$root/fuzz/corpus/$name" "$root/fuzz/regressions/$name" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -close_fd_mask=2 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name-"
done
