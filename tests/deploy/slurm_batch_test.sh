#!/usr/bin/env bash
# Runs deploy/slurm-batch.sh on a one-node Slurm cluster that the test starts
# on this machine, and compares the merged records and summary with an
# unsharded run of the same plan. Exit 77 (skipped) only when the daemons
# cannot start for a reason of the machine.
# Usage: slurm_batch_test.sh SNIPVIEW_CLI SOURCE_DIR
set -euo pipefail
cli=$(realpath -e "$1")
source_dir=$(realpath -e "$2")
source "$source_dir/tests/deploy/slurm_cluster.sh"

work=$(mktemp -d)
trap 'cluster_stop; rm -rf "$work"' EXIT
trap 'exit 143' INT TERM
started=$(date +%s%N)
cluster_start "$work/cluster"
echo "cluster up after $(( ($(date +%s%N) - started) / 1000000 )) ms"

# Six captures of slanted bars, each a little wider.
mkdir "$work/shots"
for i in 0 1 2 3 4 5; do
  "$cli" draw slanted --size "$((320 + 4 * i))x240" --points "[(100,60),(210,70),(200,180),(90,170)]" \
    "$work/shots/shot$i.png" > /dev/null
done
cat > "$work/plan.json" <<'PLAN'
{"images": ["shots/*.png"],
 "regions": [{"name": "left", "crop": [40, 60, 60, 120]}, {"name": "middle", "fraction": [0.47, 0.25, 0.19, 0.5]}],
 "measurements": ["sfr", "snr"]}
PLAN
"$cli" batch "$work/plan.json" --jobs 1 --out "$work/whole.jsonl" --summary "$work/whole.txt"

submitted=$(date +%s%N)
SNIPVIEW_CLI=$cli "$source_dir/deploy/slurm-batch.sh" "$work/plan.json" "$work/out" --shards 3 | tee "$work/jobs.txt"
array=$(sed -n 's/^array job: //p' "$work/jobs.txt")
merge=$(sed -n 's/^merge job: //p' "$work/jobs.txt")
cluster_wait "$array" "$merge"
elapsed=$(( ($(date +%s%N) - submitted) / 1000000 ))
records=$(wc -l < "$work/whole.jsonl")
echo "3 tasks and the merge: $records records in $elapsed ms"

state=$(cluster_state "$merge")
if [ "$state" != COMPLETED ]; then
  echo "the merge job ended $state" >&2
  tail -n 20 "$work"/out/*.log >&2
  exit 1
fi
/usr/bin/python3 - "$work/whole.jsonl" "$work/out/records.jsonl" <<'PY'
import json, sys
def records(path):  # without the time each item took
    def timeless(record):
        record.pop("ms")
        record["lines"] = [line for line in record["lines"] if not line.startswith("Calt time:")]
        return record
    with open(path) as f:
        return [timeless(json.loads(line)) for line in f]
whole, merged = records(sys.argv[1]), records(sys.argv[2])
if whole != merged:
    sys.exit(f"the merged records differ from the unsharded run ({len(merged)} against {len(whole)})")
if len(whole) != 24 or not all(r["ok"] for r in whole):
    sys.exit("the plan's 24 items were not all measured")
PY
cmp "$work/whole.txt" "$work/out/summary.txt"
echo "the merged records and summary equal the unsharded run's; whole test $(( ($(date +%s%N) - started) / 1000000 )) ms"
