#!/usr/bin/env bash
# Runs every fuzz target over its seed corpus for a bounded time.
# Usage: fuzz/run_fuzzers.sh BUILD_DIR FIXTURE_DIR SECONDS
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
fixtures=${2:?fixture dir}
seconds=${3:-20}
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/tests/fixtures/disk_images.sh" "$fixtures"
bash "$root/tests/fixtures/partitioned_disks.sh" "$fixtures"
bash "$root/tests/fixtures/ntfs_images.sh" "$fixtures"
bash "$root/tests/fixtures/exfat_images.sh" "$fixtures"
bash "$root/tests/fixtures/ext_images.sh" "$fixtures"
bash "$root/tests/fixtures/fat_images.sh" "$fixtures"
bash "$root/tests/fixtures/carving_volumes.sh" "$fixtures"
bash "$root/tests/fixtures/cut_disks.sh" "$fixtures"
bash "$root/tests/fixtures/ext_crafted_tables.sh" "$fixtures"
# HFS+ volumes come from the tests' own builder, a program of the plain
# build (the fuzz build has no tests).
hfsplus_tool=${HFSPLUS_FIXTURE_TOOL:-$root/build/release/tests/hfsplus_fixture_images}
[[ -x $hfsplus_tool ]] && bash "$root/tests/fixtures/hfsplus_images.sh" "$fixtures" "$hfsplus_tool"

corpus_root=$build/corpus
# seed NAME FILE BYTES: the first BYTES of a fixture image as a seed
seed() {
  mkdir -p "$corpus_root/$1"
  head -c "$3" "$2" >"$corpus_root/$1/$(basename "$2").seed"
}
seed vhdx_reader_fuzzer "$fixtures/small.vhdx" $((4 << 20))
seed vhd_reader_fuzzer "$fixtures/small.vhd" $((64 << 10))
seed vdi_reader_fuzzer "$fixtures/small.vdi" $((64 << 10))
seed vmdk_reader_fuzzer "$fixtures/small.vmdk" $((128 << 10))
# Disks whose volume claims more than they hold: a VHDX whose block table
# reaches far past its 4 MiB disk, and the same disk as a dynamic VHD.
seed vhdx_reader_fuzzer "$fixtures/fat32-cut-disk.vhdx" $((4 << 20))
seed vhd_reader_fuzzer "$fixtures/fat32-claiming-disk.vhd" $((4 << 20))
# Volume discovery: the partition tables of both disks, and a small disk
# holding the MBR and a copy of each boot sector a few sectors apart.
seed volume_scan_fuzzer "$fixtures/mbr.raw" $((64 << 10))
seed volume_scan_fuzzer "$fixtures/gpt.raw" $((64 << 10))
boot_sectors=$corpus_root/volume_scan_fuzzer/boot-sectors.seed
head -c $((1 << 20)) /dev/zero >"$boot_sectors"
at=0
for sector in 0 2048 34816 299008 432128; do
  dd if="$fixtures/mbr.raw" of="$boot_sectors" bs=512 skip=$sector seek=$at count=1 conv=notrunc status=none
  at=$((at + 8))
done
seed ntfs_parser_fuzzer "$fixtures/ntfs-tiny-volume.raw" $((2 << 20))
seed ntfs_candidates_fuzzer "$fixtures/ntfs-tiny-volume.raw" $((2 << 20))
seed exfat_parser_fuzzer "$fixtures/exfat-tiny-volume.raw" $((512 << 10))
seed exfat_parser_fuzzer "$fixtures/exfat-small-clusters.raw" $((4 << 20))
seed ext_parser_fuzzer "$fixtures/ext-tiny.raw" $((1 << 20))
# ext_seed NAME OFFSET BYTES...: the tiny volume with bytes put at OFFSET
ext_seed() {
  local file=$corpus_root/ext_parser_fuzzer/$1.seed at=$2
  shift 2
  cp "$fixtures/ext-tiny.raw" "$file"
  printf "$*" | dd of="$file" bs=1 seek="$at" conv=notrunc status=none
}
# The root folder (block 11) with a.txt's entry, its fourth, named ".".
ext_seed dot-past-start $((11 * 1024 + 44 + 6)) '\x01\x01.'
# The same entry with a record length of 13, which no record has.
ext_seed broken-record-length $((11 * 1024 + 44 + 4)) '\x0d\x00'
# The root inode (the second of the table at block 42) with its mode, or
# its block area, zeroed: its folders are found by their own "..".
ext_seed root-inode-zeroed $((42 * 1024 + 256)) '\x00\x00'
ext_seed root-blocks-zeroed $((42 * 1024 + 256 + 0x28)) "$(printf '\\x00%.0s' $(seq 60))"
# Folders named from two places, one of them below the folder itself.
linked=$corpus_root/ext_parser_fuzzer/linked-twice.seed
cp "$fixtures/ext-tiny.raw" "$linked"
printf '%s\n' "mkdir /d/e" "ln /d /d/e/back" "mkdir /tmpx" "mkdir /tmpx/dd" "mkdir /p" "ln /tmpx /p/x" \
  "unlink /tmpx" "ln /p/x /p/x/dd/loop" | PATH=$PATH:/usr/sbin:/sbin debugfs -w -f - "$linked" >/dev/null 2>&1
# Groups that all name one inode table, and groups whose tables lie past
# the volume.
seed ext_parser_fuzzer "$fixtures/ext-shared-table.raw" $((4 << 20))
seed ext_parser_fuzzer "$fixtures/ext-tables-past.raw" $((4 << 20))
# The block areas of the tiny volume's inodes 12 to 15 (at 0x28 in each
# 256-byte inode of the table at block 42), each followed by the volume.
for inode in 12 13 14 15; do
  mkdir -p "$corpus_root/ext_file_map_fuzzer"
  { dd if="$fixtures/ext-tiny.raw" bs=1 skip=$((42 * 1024 + (inode - 1) * 256 + 0x28)) count=60 status=none
    cat "$fixtures/ext-tiny.raw"; } >"$corpus_root/ext_file_map_fuzzer/inode-$inode.seed"
done
# The advanced parses: a byte choosing the file system and cluster size
# (FAT16 with 2 sectors per cluster, FAT32 with 1, exFAT with 512-byte
# clusters) and a formatted byte before the volume.
advanced_seed() {
  mkdir -p "$corpus_root/advanced_parse_fuzzer"
  { printf "$1"; head -c "$3" "$2"; } >"$corpus_root/advanced_parse_fuzzer/$(basename "$2").seed"
}
advanced_seed '\x04\x00' "$fixtures/fat16-seed.raw" $((1 << 20))
advanced_seed '\x01\x00' "$fixtures/fat32-seed.raw" $((2 << 20))
# A FAT32 boot sector claiming 2 TiB over 3 MiB of volume.
advanced_seed '\x01\x00' "$fixtures/fat32-claiming-volume.raw" $((3 << 20))
advanced_seed '\x02\x01' "$fixtures/exfat-tiny-volume.raw" $((512 << 10))
# A FAT32 volume whose every slot passes for a file: each becomes a record.
python3 "$root/tests/fixtures/fat_slot_volume.py" "$corpus_root/fat32-slots.raw" $((1 << 20))
advanced_seed '\x01\x00' "$corpus_root/fat32-slots.raw" $((1 << 20))
rm "$corpus_root/fat32-slots.raw"
seed fat_parser_fuzzer "$fixtures/fat16-seed.raw" $((1 << 20))
# The HFS+ volume for the catalog walk (its first byte even) and for the
# deep scan (odd).
if [[ -f $fixtures/hfsplus-tree.raw ]]; then
  seed hfsplus_parser_fuzzer "$fixtures/hfsplus-tree.raw" $((4 << 20))
  { printf '\x01'; tail -c +2 "$fixtures/hfsplus-tree.raw"; } >"$corpus_root/hfsplus_parser_fuzzer/deep.seed"
  # A header, catalog extent and catalog header claiming terabytes, in both
  # modes; the last catalog leaf in the volume's last block, for the deep
  # scan.
  seed hfsplus_parser_fuzzer "$fixtures/hfsplus-claiming.raw" $((4 << 20))
  { printf '\x01'; tail -c +2 "$fixtures/hfsplus-claiming.raw"; } >"$corpus_root/hfsplus_parser_fuzzer/claiming-deep.seed"
  { printf '\x01'; tail -c +2 "$fixtures/hfsplus-last-leaf.raw"; } >"$corpus_root/hfsplus_parser_fuzzer/last-leaf-deep.seed"
else
  echo "no HFS+ seed volume: hfsplus_parser_fuzzer starts from an empty corpus" >&2
fi
seed fat_parser_fuzzer "$fixtures/fat32-seed.raw" $((2 << 20))
# Deeply nested folders, each claiming a stretch of clusters it does not
# fill, from the walk tests' builder (a program of the plain build), for
# the standard and the advanced walks.
nested_tool=${NESTED_FOLDER_SEED_TOOL:-$root/build/release/tests/nested_folder_seeds}
if [[ -x $nested_tool ]]; then
  nested=$build/nested-folders
  mkdir -p "$nested" "$corpus_root/exfat_parser_fuzzer"
  "$nested_tool" "$nested/fat32-nested-folders.raw" "$nested/exfat-nested-folders.raw"
  seed fat_parser_fuzzer "$nested/fat32-nested-folders.raw" $((2 << 20))
  seed exfat_parser_fuzzer "$nested/exfat-nested-folders.raw" $((2 << 20))
  advanced_seed '\x01\x00' "$nested/fat32-nested-folders.raw" $((2 << 20))
  advanced_seed '\x02\x00' "$nested/exfat-nested-folders.raw" $((2 << 20))
else
  echo "no nested-folder seeds: build the plain build's nested_folder_seeds first" >&2
fi
# A "$I" file of each version: version, size and time, then the path (a
# 520-byte field in version 1, a length in characters first in version 2).
mkdir -p "$corpus_root/recycle_info_fuzzer"
path=$(printf 'C:\\Users\\ann\\letter.txt' | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -d ' \n')
{ printf '\x01\0\0\0\0\0\0\0\x09\0\0\0\0\0\0\0\0\x80\x3e\xd5\xde\xb1\xd8\x01'
  printf "$(sed 's/../\\x&/g' <<<"$path")"; head -c 474 /dev/zero; } >"$corpus_root/recycle_info_fuzzer/version1.seed"
{ printf '\x02\0\0\0\0\0\0\0\x09\0\0\0\0\0\0\0\0\x80\x3e\xd5\xde\xb1\xd8\x01\x18\0\0\0'
  printf "$(sed 's/../\\x&/g' <<<"$path")"; printf '\0\0'; } >"$corpus_root/recycle_info_fuzzer/version2.seed"
# The default settings file, and a user's file of its first four records
# (the fourth holds a size field); the carving scan's four choice bytes (a
# 16 KiB window, two sectors claimed unstored, no failing reads, a volume
# of whole sectors) before each fixture volume holding deleted files.
mkdir -p "$corpus_root/settings_file_fuzzer" "$corpus_root/carving_scan_fuzzer"
cmake --build "$build" --target carving_default_settings >/dev/null
settings=$build/carving/FileSetting.txt
cp "$settings" "$corpus_root/settings_file_fuzzer/default.seed"
head -c $((4 * 173)) "$settings" >"$corpus_root/settings_file_fuzzer/four-records.seed"
# The same four records, the first with an approximate size of -5 (its
# eight bytes at 0x35).
cp "$corpus_root/settings_file_fuzzer/four-records.seed" "$corpus_root/settings_file_fuzzer/negative-size.seed"
printf '\xfb\xff\xff\xff\xff\xff\xff\xff' |
  dd of="$corpus_root/settings_file_fuzzer/negative-size.seed" bs=1 seek=$((0x35)) conv=notrunc status=none
for volume in carving-fat32 carving-ext4; do
  { printf '\x1f\x02\x00\x00'; head -c $((4 << 20)) "$fixtures/$volume.raw"; } \
    >"$corpus_root/carving_scan_fuzzer/$volume.seed"
done

# Targets run side by side, a few at a time: each is one process, and one
# after another they would make the fuzz stage the longest of the tests.
parallel=${FUZZ_JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}
fuzz_one() {
  local target=$1 name corpus
  name=$(basename "$target")
  corpus=$corpus_root/$name
  # The targets' files go to a private folder below TMPDIR, which a crash
  # (or libFuzzer's own exit) leaves here rather than in a folder others
  # share; it goes with the next run.
  rm -rf "$build/fuzz-work/$name/tmp"
  mkdir -p "$corpus" "$build/fuzz-work/$name/tmp"
  rm -f "$build/fuzz-work/$name/result"
  if ! (cd "$build/fuzz-work/$name" && TMPDIR=$build/fuzz-work/$name/tmp "$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -max_len=$((4 << 20)) -timeout=20 -print_final_stats=1 "$corpus" >fuzz.log 2>&1); then
    echo "FAILED: $name (log: $build/fuzz-work/$name/fuzz.log)" >"$build/fuzz-work/$name/result"
    tail -n 40 "$build/fuzz-work/$name/fuzz.log" >>"$build/fuzz-work/$name/result"
    return 1
  fi
  { printf 'fuzzed %s for %ss: ' "$name" "$seconds"
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$build/fuzz-work/$name/fuzz.log" | tr '\n' ' '
    echo; } >"$build/fuzz-work/$name/result"
}

status=0
pids=()
names=()
for target in "$build"/fuzz/*_fuzzer; do
  while (( $(jobs -rp | wc -l) >= parallel )); do wait -n || true; done
  fuzz_one "$target" &
  pids+=("$!")
  names+=("$(basename "$target")")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || true
  result=$build/fuzz-work/${names[$i]}/result
  if [[ ! -f $result ]] || grep -q '^FAILED' "$result"; then status=1; fi
  cat "$result" 2>/dev/null || echo "FAILED: ${names[$i]} ended without a result"
done
exit $status
