#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs, when any is missing: "programs" (the default)
# to build the three programs, "tests" to build and run every test and benchmark as well, "fuzz"
# for the tests' libraries and clang with libFuzzer (scripts/fuzz.sh). The terminfo library is for
# the tests alone, which compare the terminal back end with it.
set -euo pipefail
purpose="${1:-programs}"
packages=(g++ cmake ninja-build)
case "$purpose" in
  programs) ;;
  tests) packages+=(pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libncurses-dev less mandoc dpkg-dev file lintian) ;;
  fuzz) packages+=(pkg-config libgtest-dev libgmock-dev libvterm-dev libncurses-dev clang libclang-rt-14-dev) ;;
  *) echo "usage: $0 [programs|tests|fuzz]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
