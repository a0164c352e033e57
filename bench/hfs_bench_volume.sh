#!/usr/bin/env bash
# Builds the HFS+ benchmark volume once and prints the paths of its two
# forms: the raw volume (for sleuthkit) and a VHDX disk holding it in an MBR
# partition of type 0xAF at sector 2048 (for our tools; the partition-table
# scan does not know 0xAF, so the parse tool needs --scan to find it).
# Debian cannot format HFS+: the hfs_bench_volume program of the build
# writes the benchmark files (1,000 folders of 100, a tenth of them with
# their last ten files gone: 99,000 files) through the tests' HFS+ builder
# into a 2 GiB volume of 4 KiB blocks; the files gone were never on it.
# Usage: bench/hfs_bench_volume.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_volume_files.sh"
dir=$root/build/bench-images
volume=$dir/hfs100k.raw
disk=$dir/hfs100k.vhdx
if [[ -f $volume && -f $disk ]]; then
  echo "$volume $disk"
  exit 0
fi
tool=$root/build/release/bench/hfs_bench_volume
[[ -x $tool ]] || tool=$root/build/bench/hfs_bench_volume
[[ -x $tool ]] || { echo "build first: cmake --build build/release --target hfs_bench_volume" >&2; exit 1; }
PATH=$PATH:/usr/sbin:/sbin
mkdir -p "$dir"
tmp=$(mktemp -d "$dir/.hfs.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# One pool of random bytes, cut into files of varying size.
head -c $((1 << 20)) /dev/urandom >"$tmp/pool"
"$tool" "$tmp/pool" "$tmp/volume.raw"

pack_bench_disk "$tmp/volume.raw" "$disk.tmp" "$tmp" af
mv "$tmp/volume.raw" "$volume"
mv "$disk.tmp" "$disk"
echo "$volume $disk"
