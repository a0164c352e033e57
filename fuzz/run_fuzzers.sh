#!/usr/bin/env bash
# Runs every fuzz target over its seed corpus for a bounded time.
# Usage: fuzz/run_fuzzers.sh BUILD_DIR FIXTURE_DIR SECONDS
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
fixtures=${2:?fixture dir}
seconds=${3:-20}
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/tests/fixtures/disk_images.sh" "$fixtures"

corpus_root=$build/corpus
# seed NAME FILE BYTES: the first BYTES of a fixture image as a seed
seed() {
  mkdir -p "$corpus_root/$1"
  head -c "$3" "$2" >"$corpus_root/$1/$(basename "$2").seed"
}
seed vhdx_reader_fuzzer "$fixtures/small.vhdx" $((4 << 20))
seed vhd_reader_fuzzer "$fixtures/small.vhd" $((64 << 10))
seed vdi_reader_fuzzer "$fixtures/small.vdi" $((64 << 10))
seed vmdk_reader_fuzzer "$fixtures/small.vmdk" $((128 << 10))

status=0
for target in "$build"/fuzz/*_fuzzer; do
  name=$(basename "$target")
  corpus=$corpus_root/$name
  mkdir -p "$corpus" "$build/fuzz-work/$name"
  echo "fuzzing $name for ${seconds}s"
  if ! (cd "$build/fuzz-work/$name" && "$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -max_len=$((4 << 20)) -timeout=20 -print_final_stats=1 "$corpus" >fuzz.log 2>&1); then
    echo "FAILED: $name (log: $build/fuzz-work/$name/fuzz.log)"
    tail -n 40 "$build/fuzz-work/$name/fuzz.log"
    status=1
  else
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$build/fuzz-work/$name/fuzz.log" | tr '\n' ' '
    echo
  fi
done
rm -f /dev/shm/recovery-fuzz-*
exit $status
