#!/usr/bin/env bash
# Records per second of deploy/slurm-batch.sh with 1 task against 3 tasks, on
# the one-node Slurm cluster of the tests (started here, stopped at the end).
# IMAGES captures of 320 x 240 x 10 regions x (sfr, snr): 20 items an image.
# Usage: bench/slurm_bench.sh [IMAGES]   (after scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
images=${1:-60}
cli="$PWD/build/snipview-cli"
source tests/deploy/slurm_cluster.sh
work=$(mktemp -d)
trap 'cluster_stop; rm -rf "$work"' EXIT
trap 'exit 143' INT TERM
cluster_start "$work/cluster"

mkdir "$work/shots"
for ((i = 0; i < images; i++)); do
  "$cli" draw slanted --size "$((320 + 2 * i))x240" --points "[(100,60),(210,70),(200,180),(90,170)]" \
    "$work/shots/shot$i.png" > /dev/null
done
regions=""
for r in 0 1 2 3 4 5 6 7 8 9; do regions+="${regions:+,}{\"name\": \"r$r\", \"crop\": [$((40 + r)), 60, 60, 120]}"; done
echo "{\"images\": [\"shots/*.png\"], \"regions\": [$regions], \"measurements\": [\"sfr\", \"snr\"]}" > "$work/plan.json"

for shards in 1 3; do
  start=$(date +%s%N)
  SNIPVIEW_CLI=$cli deploy/slurm-batch.sh "$work/plan.json" "$work/out$shards" --shards "$shards" > "$work/jobs.txt"
  cluster_wait $(sed -n 's/^[a-z]* job: //p' "$work/jobs.txt")
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  records=$(wc -l < "$work/out$shards/records.jsonl")
  echo "$shards task(s): $records records in $ms ms, $(( records * 1000 / ms )) records/s (submission to merged file)"
done
