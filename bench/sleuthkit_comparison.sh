# The parse tool against sleuthkit on one volume, in one run; sourced by
# the file systems' benchmark scripts. compare_with_sleuthkit VOLUME DISK
# RUNS [PARSE_OPTIONS]: parsing and listing every entry (parse --list,
# standard mode, on the disk image) against fls -r -p (on the raw volume),
# and saving every file, deleted ones included (parse --save) against
# tsk_recover -e. PARSE_OPTIONS (blank-separated, e.g. --scan for a volume
# the partition-table scan does not find) go on every parse command line
# before the others. Both save into a fresh folder in /dev/shm. Prints
# each command's best wall-clock time of RUNS and the two ratios (ours /
# sleuthkit's). The saves run twice: with both images in the page cache
# (warm), and with both dropped from it before each run (cold, as an image
# larger than memory is read), each with its ratio. The listings' peak
# resident memory follows the times, with its ratio.

# The parse tool of the build.
parse_tool_path() {
  local root tool
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  tool=$root/build/release/bench/parse
  [[ -x $tool ]] || tool=$root/build/bench/parse
  [[ -x $tool ]] || { echo "build first: ./test.sh or cmake --build build/release" >&2; exit 1; }
  echo "$tool"
}

# Drops the files from the page cache (their dirty pages written first):
# the next read of them comes from the disk.
drop_from_cache() {
  python3 - "$@" <<'PY'
import os, sys
for path in sys.argv[1:]:
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)
PY
}

compare_with_sleuthkit() {
  local volume=$1 disk=$2 runs=$3
  local -a options
  read -r -a options <<<"${4:-}"
  local tool out
  tool=$(parse_tool_path)
  for peer in fls tsk_recover; do
    command -v $peer >/dev/null || { echo "$peer is missing: scripts/install_packages.sh" >&2; exit 1; }
  done
  out=$(mktemp -d /dev/shm/parse_bench.XXXXXX)
  trap "rm -rf '$out'" EXIT

  local cold=
  best() { # best wall-clock seconds of $runs runs of the command
    local best_time=
    for ((r = 0; r < runs; r++)); do
      rm -rf "$out/saved"
      [[ -z $cold ]] || drop_from_cache "$volume" "$disk"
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
  local parse fls save recover
  parse=$(best "$tool" "$disk" "${options[@]}" --volume 0 --mode standard --list)
  fls=$(best fls -r -p "$volume")
  save=$(best "$tool" "$disk" "${options[@]}" --volume 0 --mode standard --save "$out/saved")
  recover=$(best tsk_recover -e "$volume" "$out/saved")
  peak() { # peak resident memory of the command in KiB
    /usr/bin/time -f '%M' -o "$out/peak" "$@" >/dev/null 2>&1
    tail -n 1 "$out/peak"
  }
  local parse_peak fls_peak
  parse_peak=$(peak "$tool" "$disk" "${options[@]}" --volume 0 --mode standard --list)
  fls_peak=$(peak fls -r -p "$volume")
  local save_cold recover_cold
  cold=1
  save_cold=$(best "$tool" "$disk" "${options[@]}" --volume 0 --mode standard --save "$out/saved")
  recover_cold=$(best tsk_recover -e "$volume" "$out/saved")
  cold=
  cat "$volume" "$disk" >/dev/null # back into the page cache

  echo "volume $volume"
  echo "parse_list_seconds $parse"
  echo "fls_seconds $fls"
  echo "parse_save_seconds $save"
  echo "tsk_recover_seconds $recover"
  echo "$parse $fls" | awk '{printf "parse_vs_fls %.2f (target at most 0.5)\n", $1 / $2}'
  echo "$save $recover" | awk '{printf "save_vs_tsk_recover %.2f (target at most 1.0)\n", $1 / $2}'
  echo "parse_list_peak_kib $parse_peak"
  echo "fls_peak_kib $fls_peak"
  echo "$parse_peak $fls_peak" | awk '{printf "list_peak_vs_fls %.2f (target at most 2.0)\n", $1 / $2}'
  echo "parse_save_cold_seconds $save_cold"
  echo "tsk_recover_cold_seconds $recover_cold"
  echo "$save_cold $recover_cold" | awk '{printf "save_vs_tsk_recover_cold %.2f (target at most 1.0)\n", $1 / $2}'
}
