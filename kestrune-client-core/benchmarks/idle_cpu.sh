#!/usr/bin/env bash
# The executable's cost while nothing happens: the client runs headless against the local room,
# beside the simulated game rewriting its snapshot every 20 ms, until it has delivered all the
# room's items; then its process CPU time (user and system) is measured over wall time.
#
#   kestrune-client-core/benchmarks/idle_cpu.sh [--build DIR] [--items N] [--seconds S]
#
#   --build DIR    the build with kestrune, fake-game and local-archipelago-room (default build/rel)
#   --items N      supported rewards the room hands over (default 1000)
#   --seconds S    the idle span measured (default 10)
#
# Prints the idle CPU as a percentage of one core. Files go to a temporary directory, removed
# on exit.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build/rel"
items=1000
seconds=10
while (($#)); do
  case "$1" in
    --build) build="${2:?}"; shift 2 ;;
    --items) items="${2:?}"; shift 2 ;;
    --seconds) seconds="${2:?}"; shift 2 ;;
    *) echo "idle_cpu.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
kestrune="$build/main/kestrune"
fake_game="$build/test-support/simulated-game/fake-game"
room="$build/test-support/local-archipelago-room/local-archipelago-room"
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

"$room" write-patch "$work/demo.apzol2"
"$room" serve --port 0 --items "$items" >"$work/room.log" 2>&1 &
pids+=($!)
endpoint=""
for _ in $(seq 200); do
  endpoint="$(sed -n 's/^listening on //p' "$work/room.log")"
  [[ -n "$endpoint" ]] && break
  sleep 0.05
done
[[ -n "$endpoint" ]] || { echo "idle_cpu.sh: the room did not start" >&2; exit 1; }
"$kestrune" prepare "$work/demo.apzol2" --endpoint "$endpoint" --run-dir "$work/run" \
  --save idle-save >/dev/null
"$fake_game" --bridge "$work/run/bridge" --saves "$work/saves" --tick-ms 20 \
  --no-repeatable-effects >"$work/game.log" 2>&1 &
pids+=($!)
game_pid=$!
"$kestrune" "$work/run/profile.json" --headless >"$work/client.log" 2>&1 &
pids+=($!)
client_pid=$!

applied() { cat "$work"/saves/*.json 2>/dev/null | grep -o '"kind":"Permanent"' | wc -l || true; }
start=$(date +%s)
while (( $(applied) < items )); do
  kill -0 "$client_pid" 2>/dev/null || { echo "idle_cpu.sh: the client ended" >&2; cat "$work/client.log" >&2; exit 1; }
  (( $(date +%s) - start < 900 )) || { echo "idle_cpu.sh: not delivered in time" >&2; exit 1; }
  sleep 0.5
done
echo "delivered $items items in $(( $(date +%s) - start )) s"
sleep 2  # the last outcomes are written

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz="$(getconf CLK_TCK)"
client_before="$(ticks "$client_pid")"
game_before="$(ticks "$game_pid")"
wall_before="$(date +%s.%N)"
sleep "$seconds"
client_after="$(ticks "$client_pid")"
game_after="$(ticks "$game_pid")"
wall_after="$(date +%s.%N)"
awk -v c=$((client_after - client_before)) -v g=$((game_after - game_before)) -v hz="$hz" \
  -v w="$(echo "$wall_after - $wall_before" | bc)" \
  'BEGIN { printf "idle client CPU: %.2f%% of one core over %.1f s (the game: %.1f%%)\n",
           100 * c / hz / w, w, 100 * g / hz / w }'
