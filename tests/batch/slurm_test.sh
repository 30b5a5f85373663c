#!/usr/bin/env bash
# docmint-batch as the unit of work of a Slurm job array, tested for real: starts a one-node cluster
# on this machine (munged, slurmctld and slurmd from Debian's packages, every file of theirs in a
# private folder, talking over the loopback interface only), submits an array of four tasks, each
# running `docmint-batch --shard $SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT` over one shared
# folder, with `sbatch --wait`, and checks that every document is there once and that the four
# reports together list every PDF once.
#
#   slurm_test.sh BATCH-PROGRAM SAMPLE-PDF
#
# Exits 77 (a skipped test) with the reason when the cluster cannot be started here: the Slurm
# and munge programs missing (scripts/install-deps.sh installs them), or not running as root
# (slurmd starts the tasks as their user).
set -euo pipefail
batch=$1
sample=$2
skip() { echo "SKIPPED: $*"; exit 77; }

for program in munged mungekey slurmctld slurmd sbatch scontrol sinfo python3; do
  command -v "$program" >/dev/null || skip "$program is not installed (scripts/install-deps.sh)"
done
[ "$(id -u)" -eq 0 ] || skip "slurmd must run as root to start the tasks"

work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    for log in "$work"/*.log "$work"/task-*.out; do
      [ -f "$log" ] && { echo "---- $log"; tail -n 30 "$log"; }
    done
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
# A port nobody listens on, on the loopback interface.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# ---- munge, with its own key and socket -------------------------------------------------------
mkdir -p "$work/munge"
chmod 700 "$work/munge"
mungekey --create --keyfile="$work/munge/munge.key" >/dev/null
munged --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
  --pid-file="$work/munge/munged.pid" --log-file="$work/munged.log" \
  --seed-file="$work/munge/seed" --force ||
  skip "munged does not start here: $(tail -n 3 "$work/munged.log" 2>/dev/null)"
wait_for 10 test -s "$work/munge/munged.pid" || fail "munged wrote no pid file"
pids+=("$(cat "$work/munge/munged.pid")")

# ---- Slurm: one node, this machine, on the loopback interface ---------------------------------
ctld_port=$(free_port)
slurmd_port=$(free_port)
mkdir -p "$work/state" "$work/spool"
export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<CONF
ClusterName=docmint-test
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
SlurmdTimeout=30
NodeName=batchnode NodeAddr=127.0.0.1 NodeHostname=localhost CPUs=2 State=UNKNOWN
PartitionName=batch Nodes=batchnode Default=YES MaxTime=10 State=UP
CONF
slurmctld -i -f "$SLURM_CONF" || skip "slurmctld does not start here: $(tail -n 3 "$work/slurmctld.log" 2>/dev/null)"
wait_for 10 test -s "$work/slurmctld.pid" || fail "slurmctld wrote no pid file"
pids+=("$(cat "$work/slurmctld.pid")")
slurmd -N batchnode -f "$SLURM_CONF" || skip "slurmd does not start here: $(tail -n 3 "$work/slurmd.log" 2>/dev/null)"
wait_for 10 test -s "$work/slurmd.pid" || fail "slurmd wrote no pid file"
pids+=("$(cat "$work/slurmd.pid")")
# The node is idle once slurmd has registered with the controller.
wait_for 30 sh -c 'sinfo -h -N -o %T | grep -qx idle' ||
  skip "the node does not come up: $(sinfo -h -N -o '%T %E' 2>&1)"

# ---- The job array over one shared folder -----------------------------------------------------
shared="$work/shared"
mkdir -p "$shared/in/letters" "$shared/in/reports/2026" "$shared/profile"
names=(a.pdf b.pdf letters/c.pdf letters/d.pdf reports/2026/e.pdf reports/2026/f.pdf reports/g.pdf)
for name in "${names[@]}"; do cp "$sample" "$shared/in/$name"; done
cat >"$work/job.sh" <<JOB
#!/bin/sh
exec "$batch" -j 1 --shard "\$SLURM_ARRAY_TASK_ID/\$SLURM_ARRAY_TASK_COUNT" \
  --report "$shared/report-\$SLURM_ARRAY_TASK_ID.jsonl" "$shared/in" "$shared/out"
JOB
chmod +x "$work/job.sh"
export DOCMINT_PROFILE_DIR="$shared/profile" XDG_CACHE_HOME="$shared/cache" TMPDIR="$work"
status=0
timeout 300 sbatch --wait --quiet --array=0-3 --chdir="$work" --output="$work/task-%a.out" \
  --time=5 "$work/job.sh" || status=$?
[ "$status" -eq 0 ] || fail "sbatch --wait ended with $status"

# ---- Every document once, every PDF once in the four reports ----------------------------------
for name in "${names[@]}"; do
  document="$shared/out/${name%.pdf}.doc"
  head -c 5 "$document" 2>/dev/null | grep -q '{\\rtf' || fail "no document for $name"
done
documents=$(find "$shared/out" -type f | wc -l)
[ "$documents" -eq ${#names[@]} ] || fail "$documents files under out/, not ${#names[@]}: $(find "$shared/out")"
reports=("$shared"/report-*.jsonl)
[ ${#reports[@]} -eq 4 ] || fail "${#reports[@]} reports, not 4"
listed=$(cat "${reports[@]}" | sed -e 's/^{"path":"\([^"]*\)".*/\1/' | sort)
expected=$(for name in "${names[@]}"; do echo "$shared/in/$name"; done | sort)
[ "$listed" = "$expected" ] || fail "the reports list"$'\n'"$listed"$'\n'"instead of"$'\n'"$expected"
grep -hv '"status":"done"' "${reports[@]}" && fail "a report line is not done"
for task in 0 1 2 3; do
  lines=$(wc -l <"$shared/report-$task.jsonl")
  # Seven files in four shards: tasks 0 to 2 take two, task 3 one.
  [ "$lines" -eq $((task < 3 ? 2 : 1)) ] || fail "task $task reported $lines files"
done
echo "4 tasks converted ${#names[@]} files, each once"
