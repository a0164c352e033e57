#!/usr/bin/env bash
# Builds the standard benchmark image once and prints its path: a 2 GiB
# VHDX with 1 GiB of random data in 128 MiB runs and holes between them.
# Usage: bench/bench_image.sh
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
echo "$image"
