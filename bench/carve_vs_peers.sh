#!/usr/bin/env bash
# The carve tool against a plain whole-volume read through the same reader
# and against foremost and photorec, on the 2 GiB volume of
# bench/carve_bench_volume.sh, in one run: carve and disk_read read the
# VHDX disk, the peers the raw volume, each for JPEG, PNG, PDF and ZIP
# (carve with all its default types). foremost runs in quick mode (headers
# at sector starts only, as carve tests them) and writes only its audit;
# photorec writes what it finds into a scratch folder, removed after each
# run. Prints each command's best wall-clock time of RUNS, the files each
# found, and the ratios: carving at most 1.5 times the plain read, and
# below 1 against each peer.
# Usage: bench/carve_vs_peers.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
tools=$root/build/release/bench
[[ -x $tools/carve && -x $tools/disk_read ]] || { echo "build first: ./test.sh or cmake --build build/release" >&2; exit 1; }
for peer in foremost photorec; do
  command -v $peer >/dev/null || { echo "$peer is missing: scripts/install_packages.sh" >&2; exit 1; }
done
read -r volume disk < <("$root/bench/carve_bench_volume.sh")
out=$(mktemp -d "$root/build/bench-images/.carve-peers.XXXXXX")
trap 'rm -rf "$out"' EXIT

# best CMD...: the best wall-clock seconds of $runs runs, each with an
# empty scratch folder; the last run's output stays in $out/log
best() {
  local best_time=
  for ((r = 0; r < runs; r++)); do
    rm -rf "$out/found" "$out/log"
    mkdir "$out/found"
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >"$out/log" 2>&1 </dev/null
    t1=$(date +%s.%N)
    best_time=$(echo "$t0 $t1 ${best_time:-1e9}" | awk '{d = $2 - $1; print (d < $3 ? d : $3)}')
  done
  echo "$best_time"
}

cat "$volume" "$disk" >/dev/null # into the page cache
carve=$(best "$tools/carve" "$disk" --volume 0)
carve_found=$(awk '$1 == "found" { print $2 }' "$out/log")
read=$(best "$tools/disk_read" "$disk")
foremost=$(best foremost -q -w -Q -t jpg,png,pdf,zip -i "$volume" -o "$out/found")
foremost_found=$(grep -c '^[0-9]*:' "$out/found/audit.txt" || true)
photorec=$(best photorec /d "$out/found/file" /cmd "$volume" \
  partition_none,options,paranoid_no,fileopt,everything,disable,jpg,enable,png,enable,pdf,enable,zip,enable,wholespace,search)
photorec_found=$(find "$out/found" -type f ! -name report.xml | wc -l)

echo "volume $volume ($(stat -c %s "$volume") bytes), disk $disk"
echo "carve_seconds $carve (found $carve_found)"
echo "disk_read_seconds $read"
echo "foremost_seconds $foremost (found $foremost_found)"
echo "photorec_seconds $photorec (found $photorec_found)"
awk -v c="$carve" -v r="$read" 'BEGIN { printf "carve_vs_read %.2f (target at most 1.5)\n", c / r }'
awk -v c="$carve" -v p="$foremost" 'BEGIN { printf "carve_vs_foremost %.2f (target below 1)\n", c / p }'
awk -v c="$carve" -v p="$photorec" 'BEGIN { printf "carve_vs_photorec %.2f (target below 1)\n", c / p }'
