#!/usr/bin/env bash
# Installs what is missing, builds the client and the server, and starts the
# game. Arguments go to domino (try --help).
#
# Without a configured server (DOMINO_SERVER_HOST, --server-host, or "host"
# in the data folder's config.json) a local dominod is started for the
# session: its data in $XDG_DATA_HOME/domino/server, listening on 127.0.0.1
# only, guests allowed to play, three public tables and one table of four
# computer players that plays on and on (something to watch). It stops when
# the client exits.
#
#   DOMINO_SKIP_BUILD=1   use the binaries already built (DOMINO_BIN_DIR,
#                         default build/dev/apps)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DOMINO_SKIP_BUILD:-}" ]; then
    bash scripts/setup.sh
    cmake --preset dev >/dev/null
    cmake --build --preset dev --target domino dominod
fi
bin="${DOMINO_BIN_DIR:-build/dev/apps}"

# The client's data folder, as the client finds it.
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
client_dir="${DOMINO_DATA_DIR:-$data_home/domino}"
configured=""
[ -n "${DOMINO_SERVER_HOST:-}" ] && configured=yes
previous=""
for a in "$@"; do
    case "$a" in
        --server-host|--server-host=*) configured=yes ;;
        --data-dir=*) client_dir="${a#--data-dir=}" ;;
    esac
    [ "$previous" = "--data-dir" ] && client_dir="$a"
    previous="$a"
done
if [ -f "$client_dir/config.json" ] &&
    grep -Eq '"host"[[:space:]]*:[[:space:]]*"[^"]' "$client_dir/config.json"; then
    configured=yes
fi
if [ -n "$configured" ]; then
    exec "$bin/domino" "$@"
fi

server_dir="$data_home/domino/server"
mkdir -p "$server_dir"
rm -f "$server_dir/ports.json"
"$bin/dominod" --data-dir "$server_dir" --bind 127.0.0.1 --port 0 --ws-port 0 \
    --guests-play --public-tables 3 --computer-tables 1 \
    2>>"$server_dir/dominod.log" &
server_pid=$!
stop_server() {
    if kill -0 "$server_pid" 2>/dev/null; then
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
}
trap stop_server EXIT
trap 'exit 130' INT TERM

echo "play.sh: starting a local game server (log: $server_dir/dominod.log)" >&2
ports=""
for _ in $(seq 1 200); do
    if [ -s "$server_dir/ports.json" ]; then
        ports="$(cat "$server_dir/ports.json")"
        break
    fi
    if ! kill -0 "$server_pid" 2>/dev/null; then
        echo "play.sh: the local game server did not start; see $server_dir/dominod.log" >&2
        exit 1
    fi
    sleep 0.1
done
if [ -z "$ports" ]; then
    echo "play.sh: the local game server did not report its ports in 20 s" >&2
    exit 1
fi
http_port="$(printf '%s' "$ports" | sed -n 's/.*"http"[[:space:]]*:[[:space:]]*\([0-9]*\).*/\1/p')"
ws_port="$(printf '%s' "$ports" | sed -n 's/.*"ws"[[:space:]]*:[[:space:]]*\([0-9]*\).*/\1/p')"
echo "play.sh: local game server on 127.0.0.1, web API $http_port, game $ws_port" >&2

status=0
"$bin/domino" --server-host 127.0.0.1 --server-proto http:// --server-port "$http_port" \
    --server-wsproto ws:// --server-wsport "$ws_port" "$@" || status=$?
exit "$status"
