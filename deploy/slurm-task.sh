#!/usr/bin/env bash
# One job of deploy/slurm-batch.sh, as Slurm runs it:
#   slurm-task.sh shard CLI PLAN OUTDIR   an array task: its shard into OUTDIR/part-K.jsonl
#   slurm-task.sh merge CLI OUTDIR N      the N parts into OUTDIR/records.jsonl and summary.txt
set -uo pipefail

case "${1:-}" in
  shard)
    cli=$2 plan=$3 outdir=$4
    "$cli" batch "$plan" --shard auto --resume --jobs "${SLURM_CPUS_PER_TASK:-1}" \
      --out "$outdir/part-$SLURM_ARRAY_TASK_ID.jsonl"
    status=$?
    # 1: every item was measured and some failed; their records say why, and
    # the merge still runs. 2 and above: the shard did not run.
    [ "$status" -le 1 ] && exit 0
    exit "$status"
    ;;
  merge)
    cli=$2 outdir=$3 shards=$4
    parts=()
    for ((k = 1; k <= shards; k++)); do parts+=("$outdir/part-$k.jsonl"); done
    # The merge writes records.jsonl only when every part is whole; exit 1
    # with it written means some items failed, and their records say why.
    rm -f -- "$outdir/records.jsonl"
    "$cli" batch-merge "$outdir/records.jsonl" "${parts[@]}" --summary "$outdir/summary.txt"
    status=$?
    [ "$status" -eq 1 ] && [ -f "$outdir/records.jsonl" ] && exit 0
    exit "$status"
    ;;
  *)
    echo "usage: $0 shard CLI PLAN OUTDIR | merge CLI OUTDIR N" >&2
    exit 2
    ;;
esac
