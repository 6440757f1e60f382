#!/usr/bin/env bash
# Times snipview-cli batch on generated captures: IMAGES images of 1920 x 1080
# with five slanted dark squares (centre and corners), five regions on their
# right edges; first (sfr, snr), then mtf. For comparison, one process per
# item on the first ten images. Usage: bench/batch_bench.sh [IMAGES] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
images=${1:-100}
jobs=${2:-2}
cli="$PWD/build/snipview-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" "$images" <<'PY'
import sys, zlib, struct, numpy as np
folder, count = sys.argv[1], int(sys.argv[2])
def png(path, rgb):
    h, w, _ = rgb.shape
    raw = b"".join(b"\0" + rgb[y].tobytes() for y in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))
yy, xx = np.mgrid[0:1080, 0:1920].astype(np.float64)
centres = [(960, 540), (300, 200), (1620, 200), (300, 880), (1620, 880)]
for i in range(count):
    level = np.full((1080, 1920), 200.0)
    for cx, cy in centres:
        t = np.deg2rad(5 + 0.01 * i)
        u = (xx - cx) * np.cos(t) + (yy - cy) * np.sin(t)
        v = -(xx - cx) * np.sin(t) + (yy - cy) * np.cos(t)
        inside = np.clip(0.5 - (np.maximum(np.abs(u), np.abs(v)) - 120) / 1.5, 0, 1)
        level = level - 150 * inside
    png(f"{folder}/shot{i:03d}.png", np.repeat(np.round(level).astype(np.uint8)[:, :, None], 3, axis=2))
PY

regions='[{"name":"centre","crop":[1030,440,100,200]},{"name":"tl","crop":[370,100,100,200]},
 {"name":"tr","crop":[1690,100,100,200]},{"name":"bl","crop":[370,780,100,200]},{"name":"br","crop":[1690,780,100,200]}]'
echo "{\"images\":[\"shot*.png\"],\"regions\":$regions,\"measurements\":[\"sfr\",\"snr\"]}" > "$work/sfr.json"
echo "{\"images\":[\"shot*.png\"],\"regions\":$regions,\"measurements\":[\"mtf\"]}" > "$work/mtf.json"

run() { local start=$(date +%s.%N); "$@" > /dev/null 2>&1 || true; /usr/bin/python3 -c "print(round($(date +%s.%N) - $start, 2))"; }
echo "images: $images, workers: $jobs"
echo "batch sfr+snr: $(run "$cli" batch "$work/sfr.json" --jobs "$jobs" --out "$work/sfr.jsonl") s"
echo "batch mtf:     $(run "$cli" batch "$work/mtf.json" --jobs "$jobs" --out "$work/mtf.jsonl") s"
single() {
  for f in $(ls "$work"/shot*.png | head -10); do
    for crop in 1030,440,100,200 370,100,100,200 1690,100,100,200 370,780,100,200 1690,780,100,200; do
      for m in "$@"; do "$cli" "$m" --crop "$crop" "$f" > /dev/null || true; done
    done
  done
}
echo "one process per item, 10 images, sfr+snr: $(run single sfr snr) s"
echo "one process per item, 10 images, mtf:     $(run single mtf) s"
