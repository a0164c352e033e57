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
tool=$root/build/release/bench/parse
[[ -x $tool ]] || tool=$root/build/bench/parse
[[ -x $tool ]] || { echo "build first: ./test.sh or cmake --build build/release" >&2; exit 1; }
for peer in fls tsk_recover; do
  command -v $peer >/dev/null || { echo "$peer is missing: scripts/install_packages.sh" >&2; exit 1; }
done

read -r volume disk < <("$root/bench/ntfs_bench_volume.sh")
out=$(mktemp -d /dev/shm/parse_bench.XXXXXX)
trap 'rm -rf "$out"' EXIT

best() { # best wall-clock seconds of $runs runs of the command
  local best_time=
  for ((r = 0; r < runs; r++)); do
    rm -rf "$out/saved"
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    best_time=$(echo "$t0 $t1 ${best_time:-1e9}" | awk '{d = $2 - $1; print (d < $3 ? d : $3)}')
  done
  rm -rf "$out/saved"
  echo "$best_time"
}

cat "$volume" "$disk" >/dev/null # into the page cache
parse=$(best "$tool" "$disk" --volume 0 --mode standard --list)
fls=$(best fls -r -p "$volume")
save=$(best "$tool" "$disk" --volume 0 --mode standard --save "$out/saved")
recover=$(best tsk_recover -e "$volume" "$out/saved")
read -r parsed searched hits < <(
  for ((r = 0; r < runs; r++)); do
    "$tool" "$disk" --volume 0 --mode standard --search 'file099' 2>/dev/null
  done | awk '/^parse_seconds/ {if (p == "" || $2 < p) p = $2}
              /^search_seconds/ {if (s == "" || $2 < s) s = $2}
              /^hits/ {h = $2}
              END {print p, s, h}')

echo "volume $volume"
echo "parse_list_seconds $parse"
echo "fls_seconds $fls"
echo "parse_save_seconds $save"
echo "tsk_recover_seconds $recover"
echo "$parse $fls" | awk '{printf "parse_vs_fls %.2f (target at most 0.5)\n", $1 / $2}'
echo "$save $recover" | awk '{printf "save_vs_tsk_recover %.2f (target at most 1.0)\n", $1 / $2}'
echo "search_seconds $searched (hits $hits)"
echo "$searched $parsed" | awk '{printf "search_vs_parse %.2f (target at most 0.5)\n", $1 / $2}'
