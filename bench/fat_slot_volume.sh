#!/usr/bin/env bash
# Builds a dynamic VHD holding, in an MBR partition of type 0x0C at sector
# 2048, the FAT32 volume of tests/fixtures/fat_slot_volume.py (every 32
# bytes after its table a plausible file slot), and prints its path: the
# worst case for the advanced parse's scan and rebuild, which accept and
# record every slot. Time it with
#   /usr/bin/time -v build/release/bench/parse DISK --volume 0 --mode advanced
# Usage: bench/fat_slot_volume.sh [MIB]   (256 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mib=${1:-256}
dir=$root/build/bench-images
disk=$dir/fat32-slots-${mib}m.vhd
if [[ -f $disk ]]; then
  echo "$disk"
  exit 0
fi
mkdir -p "$dir"
tmp=$(mktemp -d "$dir/.slots.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

python3 "$root/tests/fixtures/fat_slot_volume.py" "$tmp/volume.raw" $((mib << 20))

truncate -s $(((2048 + mib * 2048 + 2048) * 512)) "$tmp/disk.raw"
echo "start=2048, size=$((mib * 2048)), type=c" | sfdisk -q "$tmp/disk.raw"
dd if="$tmp/volume.raw" of="$tmp/disk.raw" bs=1M seek=1 conv=notrunc status=none
qemu-img convert -f raw -O vpc -o subformat=dynamic "$tmp/disk.raw" "$disk.tmp"
mv "$disk.tmp" "$disk"
echo "$disk"
