#!/usr/bin/env bash
# The parse tool against sleuthkit on the ext4 volume of 99,000 files of
# bench/ext_bench_volume.sh, as bench/parse_vs_sleuthkit.sh does for NTFS:
# parse --list against fls -r -p, parse --save against tsk_recover -e,
# each command's best wall-clock time of RUNS and the two ratios. With
# FOLDERS 10000 the same on the volume of a million files, whose listing
# has a peak-memory target of its own (150 MB).
# Usage: bench/ext_parse_vs_sleuthkit.sh [RUNS] [FOLDERS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/sleuthkit_comparison.sh"
folders=${2:-1000}
read -r volume disk < <("$root/bench/ext_bench_volume.sh" "$folders")
compare_with_sleuthkit "$volume" "$disk" "${1:-3}" | while IFS= read -r line; do
  echo "$line"
  if [[ $folders == 10000 && $line == parse_list_peak_kib* ]]; then
    echo "${line#* }" | awk '{printf "list_peak_mb %.1f (target at most 150)\n", $1 * 1024 / 1e6}'
  fi
done
