#!/usr/bin/env bash
# Builds the exFAT benchmark volume once and prints the paths of its two
# forms: the raw volume (for sleuthkit) and a VHDX disk holding it in an MBR
# partition at sector 2048 (for our tools). 100,000 files in 1,000 folders
# of 100 (sizes from a few bytes to 16 KiB) on 4 KiB clusters, written
# through exfat-fuse on a loop device; then every tenth folder's last ten
# files are deleted, so the volume has deleted entries too. Needs root for
# the loop device and the FUSE mount.
# Usage: bench/exfat_bench_volume.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_volume_files.sh"
dir=$root/build/bench-images
volume=$dir/exfat100k.raw
disk=$dir/exfat100k.vhdx
if [[ -f $volume && -f $disk ]]; then
  echo "$volume $disk"
  exit 0
fi
mkdir -p "$dir"
tmp=$(mktemp -d "$dir/.exfat.XXXXXX")
mnt=$tmp/mnt
mkdir -p "$mnt"
loop=
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  [[ -n $loop ]] && losetup -d "$loop"
  rm -rf "$tmp"
}
trap cleanup EXIT

truncate -s 2G "$tmp/volume.raw"
loop=$(losetup -f --show "$tmp/volume.raw")
mkfs.exfat -c 4096 -L BENCH "$loop" >/dev/null
mount.exfat-fuse "$loop" "$mnt" 2>/dev/null
# One pool of random bytes, cut into files of varying size.
head -c $((1 << 20)) /dev/urandom >"$tmp/pool"
write_bench_files "$mnt" "$tmp/pool"
sync
umount "$mnt"
losetup -d "$loop"
loop=

pack_bench_disk "$tmp/volume.raw" "$disk.tmp" "$tmp"
mv "$tmp/volume.raw" "$volume"
mv "$disk.tmp" "$disk"
echo "$volume $disk"
