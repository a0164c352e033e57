#!/usr/bin/env bash
# Whole-disk read through our reader against its peers on the same image,
# in one run: qemu-img convert -O raw (to /dev/shm) and dd bs=1M of the
# image file. Prints each command's best time of RUNS and the two ratios.
# Usage: bench/disk_read_vs_peers.sh [IMAGE] [RUNS]
# Without IMAGE it builds the standard benchmark image: a 2 GiB VHDX with
# 1 GiB of random data in 128 MiB runs and holes between them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
image=${1:-}
runs=${2:-5}
tool=$root/build/release/bench/disk_read
[[ -x $tool ]] || { echo "build first: ./test.sh or cmake --build build/release" >&2; exit 1; }

[[ -n $image ]] || image=$("$root/bench/bench_image.sh")

out=/dev/shm/disk_read_bench.$$.raw
trap 'rm -f "$out"' EXIT

best() { # best wall-clock seconds of $runs runs of the command
  local best_time=
  for ((r = 0; r < runs; r++)); do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    best_time=$(echo "$t0 $t1 ${best_time:-1e9}" | awk '{d = $2 - $1; print (d < $3 ? d : $3)}')
    rm -f "$out"
  done
  echo "$best_time"
}

cat "$image" >/dev/null # into the page cache
ours=$(best "$tool" "$image")
qemu=$(best qemu-img convert -O raw "$image" "$out")
dd=$(best dd if="$image" of=/dev/null bs=1M)

echo "image $image ($(stat -c %s "$image") bytes)"
echo "disk_read_seconds $ours"
echo "qemu_img_convert_seconds $qemu"
echo "dd_seconds $dd"
awk -v a="$ours" -v q="$qemu" -v d="$dd" 'BEGIN { printf "ratio_vs_qemu_img %.3f\nratio_vs_dd %.3f\n", a / q, a / d }'
