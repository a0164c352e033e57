#!/usr/bin/env bash
# The raw disk-image save (the scan-mode page's save, run by bench/raw_save)
# against qemu-img convert -O raw of the same image, both writing to
# /dev/shm, in one run. Prints each one's best time of RUNS and the ratio.
# Usage: bench/raw_save_vs_qemu_img.sh [IMAGE] [RUNS]
# Without IMAGE it builds the standard benchmark image: a 2 GiB VHDX with
# 1 GiB of random data in 128 MiB runs and holes between them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
image=${1:-}
runs=${2:-5}
tool=$root/build/release/bench/raw_save
[[ -x $tool ]] || { echo "build first: ./test.sh or cmake --build build/release" >&2; exit 1; }

[[ -n $image ]] || image=$("$root/bench/bench_image.sh")

out=/dev/shm/raw_save_bench.$$.img
theirs=/dev/shm/raw_save_bench.$$.qemu.raw
trap 'rm -f "$out" "$theirs"' EXIT

best() { # best wall-clock seconds of $runs runs of the command, each into a fresh file
  local best_time=
  for ((r = 0; r < runs; r++)); do
    rm -f "$out" "$theirs"
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    best_time=$(echo "$t0 $t1 ${best_time:-1e9}" | awk '{d = $2 - $1; print (d < $3 ? d : $3)}')
  done
  echo "$best_time"
}

cat "$image" >/dev/null # into the page cache
ours=$(best "$tool" "$image" "$out")
qemu=$(best qemu-img convert -O raw "$image" "$theirs")

# Both outputs of a last run must be the same bytes.
rm -f "$out" "$theirs"
"$tool" "$image" "$out" >/dev/null
qemu-img convert -O raw "$image" "$theirs"
cmp -s "$out" "$theirs" || { echo "raw_save and qemu-img wrote different images" >&2; exit 1; }

echo "image $image ($(stat -c %s "$image") bytes)"
echo "raw_save_seconds $ours"
echo "qemu_img_convert_seconds $qemu"
awk -v a="$ours" -v q="$qemu" 'BEGIN { printf "ratio_vs_qemu_img %.3f\n", a / q }'
