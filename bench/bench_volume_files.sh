# What the benchmark volumes share; sourced by their scripts.

# write_bench_files MOUNT POOL [FOLDERS [MAXSIZE]]: 100,000 files in 1,000
# folders of 100 below MOUNT (sizes from a few bytes to 16 KiB, cut from the
# random bytes of POOL); then every tenth folder's last ten files are
# deleted. FOLDERS folders instead of 1,000 when given; with MAXSIZE every
# other file is empty and the rest are below MAXSIZE bytes, which keeps a
# volume of a million files to a few GiB.
write_bench_files() {
  python3 - "$1" "$2" "${3:-1000}" "${4:-0}" <<'PY'
import os, sys
mnt, pool = sys.argv[1], open(sys.argv[2], 'rb').read()
folders, maxsize = int(sys.argv[3]), int(sys.argv[4])
for d in range(folders):
    folder = os.path.join(mnt, 'folder%04d' % d)
    os.mkdir(folder)
    for f in range(100):
        if maxsize:
            size = (d * 100 + f) * 37 % maxsize if f % 2 else 0
        else:
            size = (d * 100 + f) * 37 % 16384 if f % 4 else (f * 13) % 600
        start = (d * 7919 + f * 104729) % (len(pool) - 16384)
        with open(os.path.join(folder, 'file%03d.bin' % f), 'wb') as out:
            out.write(pool[start:start + size])
for d in range(0, folders, 10):
    for f in range(90, 100):
        os.remove(os.path.join(mnt, 'folder%04d' % d, 'file%03d.bin' % f))
PY
}

# pack_bench_disk VOLUME DISK SCRATCH [TYPE]: DISK becomes a VHDX disk
# holding VOLUME (2 GiB for the volumes of 100,000 files) in an MBR
# partition of TYPE (sfdisk's hex type, 7 when not given) at sector 2048
# (SCRATCH holds the raw disk meanwhile).
pack_bench_disk() {
  local volume=$1 disk=$2 scratch=$3 type=${4:-7}
  local bytes
  bytes=$(stat -c %s "$volume")
  truncate -s $((2048 * 512 + bytes + (1 << 20))) "$scratch/disk.raw"
  echo "start=2048, size=$((bytes / 512)), type=$type" | sfdisk -q "$scratch/disk.raw"
  dd if="$volume" of="$scratch/disk.raw" bs=1M seek=1 conv=notrunc,sparse status=none
  qemu-img convert -f raw -O vhdx "$scratch/disk.raw" "$disk"
  rm "$scratch/disk.raw"
}
