#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build,
# the AddressSanitizer + UndefinedBehaviorSanitizer build, and each fuzz
# target over its seed corpus for a short, bounded time.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}

./scripts/install_packages.sh test

# Test images are shared by the builds and built once.
fixtures=$root/build/fixtures
mkdir -p "$fixtures"

step() { printf '\n==== %s ====\n' "$*"; }

step "build"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRECOVERY_FIXTURE_DIR="$fixtures" >/dev/null
cmake --build build/release -j "$jobs"

step "tests"
(cd build/release && ctest --output-on-failure -j "$jobs")

step "build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRECOVERY_SANITIZE=ON \
  -DRECOVERY_FIXTURE_DIR="$fixtures" >/dev/null
cmake --build build/sanitize -j "$jobs"

step "tests under the sanitizers"
(cd build/sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$jobs")

step "fuzz targets"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DRECOVERY_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs"
./fuzz/run_fuzzers.sh build/fuzz "$fixtures" "$fuzz_seconds"

step "all tests passed"
