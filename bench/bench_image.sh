#!/usr/bin/env bash
# Builds the standard benchmark image once and prints its path: a 2 GiB
# VHDX with 1 GiB of random data in 128 MiB runs and holes between them.
# With "sparse" it prints instead a 16 TiB VHDX holding the same 2 GiB at
# its start (1 GiB of data, the rest never written), built from the first.
# Usage: bench/bench_image.sh [sparse]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build/bench-images
image=$dir/bench2g.vhdx
if [[ ! -f $image ]]; then
  mkdir -p "$dir"
  raw=$dir/bench2g.raw
  truncate -s 2G "$raw"
  for i in 0 2 4 6 8 10 12 14; do
    head -c $((128 << 20)) /dev/urandom | dd of="$raw" bs=1M seek=$((i * 128)) conv=notrunc status=none
  done
  qemu-img convert -f raw -O vhdx "$raw" "$image.tmp"
  mv "$image.tmp" "$image"
  rm -f "$raw"
fi
if [[ ${1:-} == sparse ]]; then
  sparse=$dir/bench16t.vhdx
  if [[ ! -f $sparse ]]; then
    qemu-img create -q -f vhdx "$sparse.tmp" 16T
    qemu-img convert -n --target-is-zero -f vhdx -O vhdx "$image" "$sparse.tmp"
    mv "$sparse.tmp" "$sparse"
  fi
  image=$sparse
fi
echo "$image"
