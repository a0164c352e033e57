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
python3 - "$mnt" "$tmp/pool" <<'PY'
import os, sys
mnt, pool = sys.argv[1], open(sys.argv[2], 'rb').read()
for d in range(1000):
    folder = os.path.join(mnt, 'folder%04d' % d)
    os.mkdir(folder)
    for f in range(100):
        size = (d * 100 + f) * 37 % 16384 if f % 4 else (f * 13) % 600
        start = (d * 7919 + f * 104729) % (len(pool) - 16384)
        with open(os.path.join(folder, 'file%03d.bin' % f), 'wb') as out:
            out.write(pool[start:start + size])
for d in range(0, 1000, 10):
    for f in range(90, 100):
        os.remove(os.path.join(mnt, 'folder%04d' % d, 'file%03d.bin' % f))
PY
sync
umount "$mnt"
losetup -d "$loop"
loop=

# The disk: an MBR partition at 2048 holding the volume.
truncate -s $((2048 * 512 + (2 << 30) + (1 << 20))) "$tmp/disk.raw"
echo 'start=2048, size=4194304, type=7' | sfdisk -q "$tmp/disk.raw"
dd if="$tmp/volume.raw" of="$tmp/disk.raw" bs=1M seek=1 conv=notrunc,sparse status=none
qemu-img convert -f raw -O vhdx "$tmp/disk.raw" "$disk.tmp"
mv "$tmp/volume.raw" "$volume"
mv "$disk.tmp" "$disk"
echo "$volume $disk"
