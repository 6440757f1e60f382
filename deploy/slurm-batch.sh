#!/usr/bin/env bash
# Runs a snipview-cli batch plan on a Slurm cluster: an array job of N tasks,
# each measuring its shard of the plan's images (batch --shard auto), then a
# job that merges the shards' records and writes the summary once every task
# has succeeded (afterok). Prints the two job ids.
#
#   deploy/slurm-batch.sh PLAN OUTDIR [--shards N] [sbatch options…]
#
# The plan, its images, OUTDIR and snipview-cli must be on paths that every
# node sees; snipview-cli is the one on PATH, or SNIPVIEW_CLI. sbatch options
# (--partition, --time, --cpus-per-task, …) go to every job. OUTDIR receives
# part-K.jsonl per task, records.jsonl and summary.txt from the merge, and
# the jobs' logs. A task that is run again (requeued) resumes its part.
set -euo pipefail

usage() {
  echo "usage: $0 PLAN OUTDIR [--shards N] [sbatch options…]" >&2
  exit 2
}

[ $# -ge 2 ] || usage
plan=$(realpath -e -- "$1") || { echo "$0: no plan \"$1\"" >&2; exit 2; }
outdir=$2
shift 2
shards=4
if [ "${1:-}" = --shards ]; then
  [ $# -ge 2 ] || usage
  shards=$2
  shift 2
fi
[[ "$shards" =~ ^[1-9][0-9]*$ ]] || { echo "$0: --shards must be a whole number from 1, got \"$shards\"" >&2; exit 2; }
cli=$(command -v -- "${SNIPVIEW_CLI:-snipview-cli}") ||
  { echo "$0: snipview-cli not found: install it or set SNIPVIEW_CLI" >&2; exit 2; }
cli=$(realpath -e -- "$cli")
mkdir -p -- "$outdir"
outdir=$(realpath -e -- "$outdir")
task=$(dirname -- "$(realpath -e -- "$0")")/slurm-task.sh

array=$(sbatch --parsable --job-name=snipview-batch --array="1-$shards" --output="$outdir/shard-%a.log" "$@" \
  "$task" shard "$cli" "$plan" "$outdir")
array=${array%%;*}
merge=$(sbatch --parsable --job-name=snipview-merge --dependency="afterok:$array" --output="$outdir/merge.log" "$@" \
  "$task" merge "$cli" "$outdir" "$shards")
merge=${merge%%;*}
echo "array job: $array"
echo "merge job: $merge"
