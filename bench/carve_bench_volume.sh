#!/usr/bin/env bash
# Builds the carving benchmark volume once and prints the paths of its two
# forms: the raw 2 GiB volume (for foremost and photorec) and a VHDX disk
# holding it in an MBR partition at sector 2048 (for our tools). No file
# system: files of the kinds all three carve (JPEG, PNG, PDF, ZIP; a pool
# of 16 made by ImageMagick and zip, noise inside so nothing compresses)
# laid end to end from 4 KiB boundaries, each followed by 0 to 64 KiB of
# random bytes, as a disk's data area after its tables are gone.
# Usage: bench/carve_bench_volume.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_volume_files.sh"
dir=$root/build/bench-images
volume=$dir/carve2g.raw
disk=$dir/carve2g.vhdx
if [[ -f $volume && -f $disk ]]; then
  echo "$volume $disk"
  exit 0
fi
# Debian's ImageMagick 6 by its own name.
convert=$(command -v convert-im6.q16 || command -v convert) || { echo "imagemagick is missing: scripts/install_packages.sh" >&2; exit 1; }
command -v zip >/dev/null || { echo "zip is missing: scripts/install_packages.sh" >&2; exit 1; }
mkdir -p "$dir"
tmp=$(mktemp -d "$dir/.carve.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# pdf_of_jpeg JPEG WIDTH HEIGHT: a one-page PDF showing the JPEG (Debian's
# ImageMagick is not allowed to write PDF)
pdf_of_jpeg() {
  python3 - "$@" <<'PY'
import sys
jpeg, width, height = open(sys.argv[1], 'rb').read(), int(sys.argv[2]), int(sys.argv[3])
content = b'q %d 0 0 %d 0 0 cm /Im0 Do Q' % (width, height)
objects = [
    b'<< /Type /Catalog /Pages 2 0 R >>',
    b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /XObject << /Im0 4 0 R >> >> '
    b'/Contents 5 0 R >>' % (width, height),
    b'<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8 '
    b'/Filter /DCTDecode /Length %d >>\nstream\n' % (width, height, len(jpeg)) + jpeg + b'\nendstream',
    b'<< /Length %d >>\nstream\n' % len(content) + content + b'\nendstream',
]
out = bytearray(b'%PDF-1.4\n')
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b'%d 0 obj\n' % number + body + b'\nendobj\n'
xref = len(out)
out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
out += b''.join(b'%010d 00000 n \n' % o for o in offsets)
out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
sys.stdout.buffer.write(out)
PY
}

pool=$tmp/pool
mkdir "$pool"
for size in 160x120 320x240 640x480 1024x768; do
  "$convert" -size "$size" xc:gray +noise Random -quality 85 "$pool/noise-$size.jpg"
  "$convert" -size "$size" xc:gray +noise Random "$pool/noise-$size.png"
  pdf_of_jpeg "$pool/noise-$size.jpg" "${size%x*}" "${size#*x}" >"$pool/noise-$size.pdf"
  head -c $((${size%x*} * 400)) /dev/urandom >"$tmp/inside.bin"
  (cd "$tmp" && zip -q -X "$pool/noise-$size.zip" inside.bin)
done

python3 - "$pool" "$tmp/volume.raw" <<'PY'
import os, random, sys
pool_dir, out_path = sys.argv[1], sys.argv[2]
files = [open(os.path.join(pool_dir, n), 'rb').read() for n in sorted(os.listdir(pool_dir))]
size = 2 << 30
rng = random.Random(21)
noise = os.urandom(64 << 10)
with open(out_path, 'wb') as out:
    at = 0
    while True:
        data = rng.choice(files)
        gap = rng.randrange(0, 64 << 10)
        if at + len(data) + gap > size:
            break
        out.write(data)
        out.write(noise[:gap] if gap < len(noise) else noise)
        at += len(data) + gap
        pad = -at % 4096
        out.write(noise[len(noise) - pad:] if pad else b'')
        at += pad
    out.write(b'\0' * (size - at))
PY

pack_bench_disk "$tmp/volume.raw" "$disk.tmp" "$tmp" 83
mv "$tmp/volume.raw" "$volume"
mv "$disk.tmp" "$disk"
echo "$volume $disk"
