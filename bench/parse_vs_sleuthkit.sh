#!/usr/bin/env bash
# The parse tool against sleuthkit on the 100,000-file NTFS volume, in one
# run: parsing and listing every entry (parse --list, standard mode, on the
# VHDX disk) against fls -r -p (on the raw volume), and saving every file,
# deleted ones included (parse --save) against tsk_recover -e. Both save
# into a fresh folder in /dev/shm. Prints each command's best wall-clock
# time of RUNS and the two ratios (ours / sleuthkit's); then the results
# page's name search over the 100,000 names (parse --search, 1,000 hits)
# against the parse it follows in the same run, the best of RUNS of each.
# Usage: bench/parse_vs_sleuthkit.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
source "$root/bench/sleuthkit_comparison.sh"
tool=$(parse_tool_path)
read -r volume disk < <("$root/bench/ntfs_bench_volume.sh")
compare_with_sleuthkit "$volume" "$disk" "$runs"

read -r parsed searched hits < <(
  for ((r = 0; r < runs; r++)); do
    "$tool" "$disk" --volume 0 --mode standard --search 'file099' 2>/dev/null
  done | awk '/^parse_seconds/ {if (p == "" || $2 < p) p = $2}
              /^search_seconds/ {if (s == "" || $2 < s) s = $2}
              /^hits/ {h = $2}
              END {print p, s, h}')
echo "search_seconds $searched (hits $hits)"
echo "$searched $parsed" | awk '{printf "search_vs_parse %.2f (target at most 0.5)\n", $1 / $2}'
