# A one-node Slurm cluster on this machine for a test or a benchmark: its
# own munge key and socket, private ports, every file in one folder, and
# every daemon stopped again when the calling script ends. Source it, then:
#   cluster_start DIR   starts munged, slurmctld and slurmd; exports SLURM_CONF
#   cluster_wait JOB…   waits until the jobs have left the queue (2 minutes at most)
#   cluster_state JOB   the state of a finished job (COMPLETED, FAILED, …)
# cluster_start ends the script with status 77 (skipped) when a daemon cannot
# start for a reason of the machine, saying which and why.

cluster_pids=()

cluster_stop() {
  local pid
  # slurmd, then slurmctld, then munged: the reverse of the start.
  for ((i = ${#cluster_pids[@]} - 1; i >= 0; i--)); do
    pid=${cluster_pids[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  cluster_pids=()
}

cluster_skip() {
  echo "SKIPPED: $1" >&2
  [ -n "${2:-}" ] && [ -f "$2" ] && tail -n 20 "$2" >&2
  exit 77
}

# A TCP port that nothing listens on now.
cluster_free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])'
}

# Starts a daemon in the foreground of a child that dies with this script.
cluster_daemon() {
  local log=$1
  shift
  setpriv --pdeathsig TERM -- "$@" >> "$log" 2>&1 &
  cluster_pids+=($!)
}

cluster_write_conf() {
  local dir=$1 host=$2 user=$3
  local memory
  memory=$(awk '/MemTotal/ { print int($2 / 1024 * 0.9) }' /proc/meminfo)
  cat > "$dir/slurm.conf" <<CONF
ClusterName=snipviewtest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$(cluster_free_port)
SlurmdPort=$(cluster_free_port)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
ReturnToService=2
MinJobAge=600
SlurmctldTimeout=30
SlurmdTimeout=30
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=$memory State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
}

cluster_start() {
  local dir=$1
  for program in munged slurmctld slurmd sbatch squeue sinfo scontrol setpriv; do
    command -v "$program" > /dev/null || cluster_skip "$program is not installed (scripts/install-deps.sh installs slurm-wlm and munge)"
  done
  mkdir -p "$dir/state" "$dir/spool" "$dir/munge"
  chmod 700 "$dir/munge"
  dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
  chmod 400 "$dir/munge/munge.key"
  cluster_daemon "$dir/munged.out" munged --foreground --force --key-file="$dir/munge/munge.key" \
    --socket="$dir/munge.socket" --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
    --seed-file="$dir/munge/munged.seed"
  for _ in $(seq 50); do [ -S "$dir/munge.socket" ] && break; sleep 0.1; done
  [ -S "$dir/munge.socket" ] || cluster_skip "munged did not start" "$dir/munge/munged.log"

  local host
  host=$(hostname -s)
  cluster_write_conf "$dir" "$host" "$(id -un)"
  export SLURM_CONF=$dir/slurm.conf
  cluster_daemon "$dir/slurmctld.out" slurmctld -D -i -f "$SLURM_CONF"
  cluster_daemon "$dir/slurmd.out" slurmd -D -f "$SLURM_CONF"
  local state=""
  for _ in $(seq 300); do
    state=$(sinfo -h -n "$host" -o %t 2>/dev/null || true)
    [ "$state" = idle ] && return 0
    for pid in "${cluster_pids[@]}"; do
      kill -0 "$pid" 2>/dev/null || cluster_skip "a Slurm daemon stopped at its start" "$dir/slurmd.log"
    done
    sleep 0.1
  done
  echo "the node is \"$state\", not idle, 30 s after the start" >&2
  tail -n 20 "$dir/slurmctld.log" "$dir/slurmd.log" >&2
  return 1
}

cluster_wait() {
  for _ in $(seq 1200); do
    [ -z "$(squeue -h -j "$(IFS=,; echo "$*")" 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  echo "jobs $* still queued after 2 minutes" >&2
  squeue >&2
  return 1
}

cluster_state() {
  scontrol show job "$1" -o | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p'
}
