#!/usr/bin/env bash
# Builds the NTFS benchmark volume once and prints the paths of its two
# forms: the raw volume (for sleuthkit) and a VHDX disk holding it in an MBR
# partition at sector 2048 (for our tools). 100,000 files in 1,000 folders
# of 100 (sizes from a few bytes, resident, to 16 KiB), written through
# ntfs-3g; then every tenth folder's last ten files are deleted, so the
# volume has deleted entries too. Needs root for the FUSE mount.
# Usage: bench/ntfs_bench_volume.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_volume_files.sh"
dir=$root/build/bench-images
volume=$dir/ntfs100k.raw
disk=$dir/ntfs100k.vhdx
if [[ -f $volume && -f $disk ]]; then
  echo "$volume $disk"
  exit 0
fi
mkdir -p "$dir"
tmp=$(mktemp -d "$dir/.ntfs.XXXXXX")
mnt=$tmp/mnt
mkdir -p "$mnt"
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  rm -rf "$tmp"
}
trap cleanup EXIT

truncate -s 2G "$tmp/volume.raw"
mkntfs -F -Q -L BENCH "$tmp/volume.raw" >/dev/null 2>&1
ntfs-3g -o big_writes "$tmp/volume.raw" "$mnt"
# One pool of random bytes, cut into files of varying size.
head -c $((1 << 20)) /dev/urandom >"$tmp/pool"
write_bench_files "$mnt" "$tmp/pool"
sync
umount "$mnt"

pack_bench_disk "$tmp/volume.raw" "$disk.tmp" "$tmp"
mv "$tmp/volume.raw" "$volume"
mv "$disk.tmp" "$disk"
echo "$volume $disk"
