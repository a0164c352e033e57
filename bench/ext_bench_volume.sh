#!/usr/bin/env bash
# Builds the ext4 benchmark volume once and prints the paths of its two
# forms: the raw volume (for sleuthkit) and a VHDX disk holding it in an MBR
# partition (type 0x83) at sector 2048 (for our tools). The benchmark
# files (1,000 folders of 100, a tenth of them with their last ten files
# gone: 99,000 files) put in by mke2fs -d as Debian's default ext4 (64bit,
# extents, flex_bg, 4 KiB blocks); the files gone were never on it.
# With FOLDERS 10000 it builds ext1m instead: 10,000 folders of 100
# (990,000 files) of at most a few hundred bytes, every other one empty, on
# a 3 GiB volume with inodes enough for them.
# Usage: bench/ext_bench_volume.sh [FOLDERS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_volume_files.sh"
folders=${1:-1000}
case $folders in
  1000) name=ext100k ;;
  10000) name=ext1m ;;
  *) echo "usage: $0 [1000|10000]" >&2; exit 2 ;;
esac
dir=$root/build/bench-images
volume=$dir/$name.raw
disk=$dir/$name.vhdx
if [[ -f $volume && -f $disk ]]; then
  echo "$volume $disk"
  exit 0
fi
PATH=$PATH:/usr/sbin:/sbin
mkdir -p "$dir"
tmp=$(mktemp -d "$dir/.ext.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# One pool of random bytes, cut into files of varying size.
head -c $((1 << 20)) /dev/urandom >"$tmp/pool"
mkdir "$tmp/files"
if [[ $folders == 1000 ]]; then
  write_bench_files "$tmp/files" "$tmp/pool"
  truncate -s 2G "$tmp/volume.raw"
  mke2fs -q -F -t ext4 -b 4096 -L BENCH -d "$tmp/files" "$tmp/volume.raw"
else
  write_bench_files "$tmp/files" "$tmp/pool" "$folders" 400
  truncate -s 3G "$tmp/volume.raw"
  mke2fs -q -F -t ext4 -b 4096 -N $((folders * 110)) -L BENCH \
    -d "$tmp/files" "$tmp/volume.raw"
fi
rm -rf "$tmp/files"

pack_bench_disk "$tmp/volume.raw" "$disk.tmp" "$tmp" 83
mv "$tmp/volume.raw" "$volume"
mv "$disk.tmp" "$disk"
echo "$volume $disk"
