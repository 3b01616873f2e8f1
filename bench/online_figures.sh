#!/usr/bin/env bash
# The client's figures while online: a dominod on loopback with a fresh data
# folder, four `domino online --figures` players at its public table and one
# watcher, one whole game at the table's own pace. Prints, per client, the
# time from the arrival of each message that shows another player's move (a
# watched snapshot for the watcher) to the start of its replay, and the CPU
# the client used per frame while online.
#
#   bench/online_figures.sh [BUILD_DIR]     (default build/dev)
#
# Settings (environment): RULES (the public table's rule set, default UN),
# WAIT1 (the clients' base delay in seconds, default 0.5, the game's own),
# TIMEOUT (seconds a client may take, default 1800).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/dev}"
rules="${RULES:-UN}"
wait1="${WAIT1:-0.5}"
timeout="${TIMEOUT:-1800}"
domino="$build/apps/domino"
dominod="$build/apps/dominod"
[ -x "$domino" ] && [ -x "$dominod" ] ||
  { echo "online_figures: build domino and dominod in $build first" >&2; exit 1; }

out="$(mktemp -d /tmp/online_figures.XXXXXX)"
"$dominod" --data-dir "$out/server" --port 0 --ws-port 0 --threads 2 --guests-play \
  --public-tables 1 --public-rules "$rules" --leave-pause 0 2>"$out/dominod.log" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 200); do [ -s "$out/server/ports.json" ] && break; sleep 0.05; done
[ -s "$out/server/ports.json" ] || { echo "online_figures: dominod did not start" >&2; cat "$out/dominod.log" >&2; exit 1; }
http=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["http"])' "$out/server/ports.json")
ws=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["ws"])' "$out/server/ports.json")

client() {
  local name=$1; shift
  "$domino" online --name "$name" --data-dir "$out/$name" --server-host 127.0.0.1 \
    --server-proto http:// --server-port "$http" --server-wsproto ws:// --server-wsport "$ws" \
    --wait1 "$wait1" --timeout "$timeout" --figures "$@" >"$out/$name.out" 2>"$out/$name.err"
}

echo "online_figures: one $rules game at WAIT1 $wait1 s, results in $out" >&2
client eve --watch --table Table-1 &
watcher=$!
sleep 2
pids=()
for name in ana bob cid dee; do client "$name" & pids+=($!); done
status=0
for p in "${pids[@]}" "$watcher"; do wait "$p" || status=1; done
for name in ana bob cid dee eve; do
  echo "== $name$([ "$name" = eve ] && echo ' (watching)')"
  grep -E '^(figures|games):' "$out/$name.out" || { echo "(no figures)"; tail -3 "$out/$name.err"; }
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
exit $status
