#!/usr/bin/env bash
# The game server under load, and the minimal relay it is compared with:
# builds dominod_load, installs the relay's `ws` from npm into the build
# tree when it is missing, runs every measurement and prints one table.
#
#   bench/run_load.sh [BUILD_DIR]     (default build/dev)
#
# Settings (environment): SERVER_CPUS (dominod's and the relay's cores,
# default 0-3; the relay uses the first), LOAD_CPUS (the generator's, default
# 4-7), SECONDS_EACH (measured seconds per line, default 10), SMALL/LARGE
# (table counts at saturation, default 100 and 1000), PACE_SMALL/PACE_LARGE
# (at a player's pace, default 1000 and 10000; a count over what one process
# may hold under the open-files limit runs as several processes).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/dev}"
server_cpus="${SERVER_CPUS:-0-3}"
load_cpus="${LOAD_CPUS:-4-7}"
each="${SECONDS_EACH:-10}"
relay_cpu="${server_cpus%%[-,]*}"
threads=$(( $(taskset -c "$server_cpus" nproc) ))
# Each table is four sockets in the generator and four in the server: a
# count one process cannot hold under the open-files limit (which may not be
# raisable) is split over several generator processes, each with a server
# of its own, measured together (dominod_load --processes).
files=$(ulimit -Hn)
pace_large="${PACE_LARGE:-10000}"
parts() {
  if [ "$files" = unlimited ]; then echo 1; return; fi
  local per=$(( (files - 256) / 4 ))
  echo $(( ($1 + per - 1) / per ))
}
large_parts=$(parts "$pace_large")
[ "$large_parts" -gt 1 ] &&
  echo "run_load: $pace_large tables at a player's pace run as $large_parts processes (open-files limit $files)" >&2

command -v node >/dev/null && command -v npm >/dev/null ||
  { echo "run_load: node and npm are needed (apt-get install nodejs npm)" >&2; exit 1; }
cmake --build "$build" --target dominod_load -j4 >/dev/null
relay="$build/bench/relay"
if [ ! -d "$relay/node_modules/ws" ]; then
  echo "run_load: installing ws into $relay" >&2
  (cd "$relay" && npm install --no-audit --no-fund --loglevel=error >&2)
fi

out="$(mktemp -d /tmp/run_load.XXXXXX)"
sample="$out/gupdate.json"
load() {
  echo "run_load: $*" >&2
  taskset -c "$load_cpus" "$build/bench/dominod_load" --seconds "$each" --sample "$sample" "$@" \
    --data-dir "$out/data" | tee -a "$out/results.jsonl"
}

load --target dominod --mode saturation --tables "${SMALL:-100}" --server-threads "$threads" --server-cpus "$server_cpus"
load --target dominod --mode saturation --tables "${LARGE:-1000}" --server-threads "$threads" --server-cpus "$server_cpus"
load --target relay --mode saturation --tables "${SMALL:-100}" --server-cpus "$relay_cpu"
load --target relay --mode saturation --tables "${LARGE:-1000}" --server-cpus "$relay_cpu"
load --target relay --mode pace --tables "${PACE_SMALL:-1000}" --server-cpus "$relay_cpu"
load --target relay --mode pace --tables "$pace_large" --processes "$large_parts" --server-cpus "$relay_cpu"
load --target dominod --mode pace --tables "${PACE_SMALL:-1000}" --server-threads "$threads" --server-cpus "$server_cpus" || true
load --target dominod --mode pace --tables "$pace_large" --processes "$large_parts" --server-threads "$threads" --server-cpus "$server_cpus" || true

echo
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); server cores $server_cpus, generator $load_cpus; message $(wc -c < "$sample") bytes"
python3 - "$out/results.jsonl" <<'PY'
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
print(f"{'target':8} {'mode':10} {'tables':>6} {'procs':>5} {'moves/s':>8} {'cores':>5} {'moves/core-s':>12} {'KiB/table':>9} {'p50 ms':>7} {'p99 ms':>8} {'refused':>7}")
for r in rows:
    pace = r["mode"] == "pace"
    print(f"{r['target']:8} {r['mode']:10} {r['tables']:>6} {r.get('processes', 1):>5} {r['moves_per_s']:>8.0f} {r['cores_busy']:>5.2f} "
          f"{r['moves_per_core_s']:>12.0f} {r['rss_kib_per_table']:>9.1f} "
          f"{(format(r['p50_ms'], '.2f') if pace else '-'):>7} {(format(r['p99_ms'], '.2f') if pace else '-'):>8} {r['refused']:>7}")
PY
rm -rf "$out/data"
