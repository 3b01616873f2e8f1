#!/bin/sh
# Screenshots of an online table mid-round: for each shot a dominod on
# loopback with one public table, the window (`domino --demo --online`, the
# computer playing its seat) sitting down first and three `domino online`
# clients a few seconds later. Writes docs/screenshots/online-table*.png,
# and online-entry-bets.png: a private table with an entry bet of 100 whose
# other seats the computer takes, its four coin stacks set down.
# Run from the repository root after a dev build, under a display (or
# xvfb-run -a -s "-screen 0 1280x720x24").
set -eu
BIN=${BIN:-build/dev/apps}
OUT=${OUT:-docs/screenshots}
WORK=$(mktemp -d)
trap 'kill $SERVER 2>/dev/null || true; rm -rf "$WORK"' EXIT

shot() { # FILE SIZE AFTER [window options]
    file=$1 size=$2 after=$3
    shift 3
    rm -rf "$WORK/server" && mkdir -p "$WORK/server"
    "$BIN/dominod" --data-dir "$WORK/server" --port 0 --ws-port 0 --threads 2 --guests-play \
        --public-tables 1 --computer-pacing 300 --leave-pause 0 --message-rate 2000 \
        >"$WORK/server.log" 2>&1 &
    SERVER=$!
    i=0
    until grep -q 'listening' "$WORK/server.log"; do
        i=$((i + 1)); [ $i -lt 100 ] || { echo "dominod did not start" >&2; exit 1; }
        sleep 0.1
    done
    port=$(sed -n 's|.*web API http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$WORK/server.log" | head -1)
    wsport=$(sed -n 's|.*game ws://127.0.0.1:\([0-9]*\)/.*|\1|p' "$WORK/server.log" | head -1)
    server="--server-host 127.0.0.1 --server-proto http:// --server-port $port --server-wsproto ws:// --server-wsport $wsport"
    rm -rf "$WORK/client" && mkdir -p "$WORK/client"
    if [ "${LANG_ES:-0}" = 1 ]; then
        # The profile switched to Spanish by the language button of a solo table.
        "$BIN/domino" --demo --data-dir "$WORK/client/Ana" --press "$LANGUAGE" \
            --screenshot "$WORK/language.png" --after 1 >/dev/null 2>&1
    fi
    # shellcheck disable=SC2086
    "$BIN/domino" --demo --online --name Ana $server --data-dir "$WORK/client/Ana" --size "$size" \
        --screenshot "$OUT/$file" --after "$after" "$@" &
    window=$!
    sleep 4
    others=""
    names="Beto Carla Dario"
    case " $* " in *" --invite "*) names="" ;; esac
    for name in $names; do
        # shellcheck disable=SC2086
        "$BIN/domino" online --name $name $server --data-dir "$WORK/client/$name" --games 1 \
            >"$WORK/client/$name.log" 2>&1 &
        others="$others $!"
    done
    wait $window
    echo "wrote $OUT/$file"
    # shellcheck disable=SC2086
    kill $others $SERVER 2>/dev/null || true
    wait 2>/dev/null || true
}

LANGUAGE="/Canvas/RankBar/SettingsButton/Settings/LanguageButton"
shot online-table.png 1280x720 28
shot online-table-1024x768.png 1024x768 28
LANG_ES=1 shot online-table-es.png 1280x720 28
LANG_ES=1 shot online-table-es-1024x768.png 1024x768 28
shot online-entry-bets.png 1280x720 12 --table Mesa --invite 3 --entry-bet 100
