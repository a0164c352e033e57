#!/usr/bin/env bash
# The parse tool against sleuthkit on the HFS+ volume of 99,000 files of
# bench/hfs_bench_volume.sh, as bench/parse_vs_sleuthkit.sh does for NTFS:
# parse --list against fls -r -p, parse --save against tsk_recover -e,
# each command's best wall-clock time of RUNS and the two ratios. The
# partition-table scan does not know the disk's partition type (0xAF), so
# our parse commands find the volume with the sector scan (--scan), where
# it is volume 0.
# Usage: bench/hfs_parse_vs_sleuthkit.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/sleuthkit_comparison.sh"
read -r volume disk < <("$root/bench/hfs_bench_volume.sh")
compare_with_sleuthkit "$volume" "$disk" "${1:-3}" --scan
