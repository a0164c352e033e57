#!/usr/bin/env bash
# The sector scan for volumes against a plain whole-disk read through the
# same reader, on the same image, in one run: the best of RUNS of each
# tool's own "seconds" line (the time after the image is opened) and their
# ratio. The scan should take at most 1.5 times the plain read.
# Then the sparse case: the scan of a 16 TiB VHDX that holds the standard
# image's 2 GiB (1 GiB of data) at its start, against the scan of the
# standard image: what the image does not store is passed over, so the
# ratio should be about 1.
# Usage: bench/volume_scan_vs_disk_read.sh [IMAGE] [RUNS]
# Without IMAGE it uses the standard benchmark image (bench/bench_image.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
image=${1:-}
runs=${2:-5}
tools=$root/build/release/bench
[[ -x $tools/volumes && -x $tools/disk_read ]] || { echo "build first: ./test.sh or cmake --build build/release" >&2; exit 1; }
[[ -n $image ]] || image=$("$root/bench/bench_image.sh")

# best_seconds CMD...: the smallest "seconds" value the command prints
# (on either stream) over $runs runs
best_seconds() {
  local best=
  for ((r = 0; r < runs; r++)); do
    local s
    s=$("$@" 2>&1 | awk '$1 == "seconds" { print $2 }')
    best=$(echo "$s ${best:-1e9}" | awk '{ print ($1 < $2 ? $1 : $2) }')
  done
  echo "$best"
}

cat "$image" >/dev/null # into the page cache
scan=$(best_seconds "$tools/volumes" "$image" --scan)
read=$(best_seconds "$tools/disk_read" "$image")

echo "image $image ($(stat -c %s "$image") bytes)"
echo "volume_scan_seconds $scan"
echo "disk_read_seconds $read"
awk -v s="$scan" -v r="$read" 'BEGIN { printf "ratio_scan_vs_read %.3f\n", s / r }'

dense=$("$root/bench/bench_image.sh")
sparse=$("$root/bench/bench_image.sh" sparse)
dense_scan=$(best_seconds "$tools/volumes" "$dense" --scan)
sparse_scan=$(best_seconds "$tools/volumes" "$sparse" --scan)
echo "sparse_image $sparse ($(stat -c %s "$sparse") bytes)"
echo "sparse_volume_scan_seconds $sparse_scan"
echo "dense_volume_scan_seconds $dense_scan"
awk -v s="$sparse_scan" -v d="$dense_scan" 'BEGIN { printf "ratio_sparse_scan_vs_dense_scan %.3f\n", s / d }'
