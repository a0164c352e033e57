#!/usr/bin/env bash
# Builds the FAT32 benchmark volume once and prints the paths of its two
# forms: the raw volume (for sleuthkit) and a VHDX disk holding it in an MBR
# partition (type 0x0C) at sector 2048 (for our tools). The benchmark files
# (1,000 folders of 100, a tenth of them with their last ten files gone:
# 99,000 files) copied in by mtools onto mkfs.fat -F 32 with 4 KiB
# clusters; the files gone were copied in too and deleted with mdel, so the
# volume has deleted entries as well.
# Usage: bench/fat_bench_volume.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_volume_files.sh"
dir=$root/build/bench-images
volume=$dir/fat32-100k.raw
disk=$dir/fat32-100k.vhdx
if [[ -f $volume && -f $disk ]]; then
  echo "$volume $disk"
  exit 0
fi
mkdir -p "$dir"
tmp=$(mktemp -d "$dir/.fat.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8

# One pool of random bytes, cut into files of varying size.
head -c $((1 << 20)) /dev/urandom >"$tmp/pool"
mkdir "$tmp/tree"
write_bench_files "$tmp/tree" "$tmp/pool"
# The files gone, put back to be copied and deleted.
gone=()
for ((d = 0; d < 1000; d += 10)); do
  for ((f = 90; f < 100; f++)); do
    name=$(printf 'folder%04d/file%03d.bin' "$d" "$f")
    head -c $(((d + f) * 41 % 9000 + 1)) "$tmp/pool" >"$tmp/tree/$name"
    gone+=("::/$name")
  done
done

truncate -s 2G "$tmp/volume.raw"
mkfs.fat -F 32 -s 8 -n BENCH "$tmp/volume.raw" >/dev/null
mcopy -s -i "$tmp/volume.raw" "$tmp"/tree/* ::/
mdel -i "$tmp/volume.raw" "${gone[@]}"

pack_bench_disk "$tmp/volume.raw" "$disk.tmp" "$tmp" c
mv "$tmp/volume.raw" "$volume"
mv "$disk.tmp" "$disk"
echo "$volume $disk"
