#!/usr/bin/env bash
# Installs what is missing, builds, and starts Calvether (./run.sh) or
# Brunsolt (./run.sh brunsolt). Further arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
edition=calvether
if [[ ${1:-} == calvether || ${1:-} == brunsolt ]]; then
  edition=$1
  shift
fi

./scripts/install_packages.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRECOVERY_FIXTURE_DIR="$PWD/build/fixtures" >/dev/null
cmake --build build/release -j "$(nproc)" --target "$edition"
exec "build/release/editions/$edition/$edition" "$@"
