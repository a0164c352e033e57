#!/usr/bin/env bash
# The parse tool against sleuthkit on the 100,000-file FAT32 volume of
# bench/fat_bench_volume.sh, as bench/parse_vs_sleuthkit.sh does for NTFS:
# parse --list against fls -r -p, parse --save against tsk_recover -e,
# each command's best wall-clock time of RUNS and the two ratios.
# Usage: bench/fat_parse_vs_sleuthkit.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/sleuthkit_comparison.sh"
read -r volume disk < <("$root/bench/fat_bench_volume.sh")
compare_with_sleuthkit "$volume" "$disk" "${1:-3}"
