#!/usr/bin/env bash
# Runs the client's main job on this machine against local stand-ins: a local Archipelago room
# (test-support/local-archipelago-room) and the simulated game (fake-game), since no real server
# or game is here. Installs the Debian packages, builds into build/local, writes the demo patch,
# prepares a run from it, starts the room and the game, and runs the client headless for a
# number of steps, showing its status lines. Meanwhile another world sends items over a few
# seconds, and the player checks a few locations (each holds one of the slot's own items, which
# comes back as a received item) and then reaches the goal. The room and the game are stopped on exit;
# what they did and a summary from their own records follow the status lines.
#
#   scripts/run-local.sh [--port N] [--ticks N] [--work-dir DIR] [--prebuilt BUILD_DIR]
#
#   --port N        the room's port (default 38281; 0: any free port)
#   --ticks N       the client's steps, 25 ms apart (default 320)
#   --work-dir DIR  where the patch, the run and the logs go (default build/local-run; a directory
#                   of an earlier run is emptied, another non-empty one refused)
#   --prebuilt DIR  use the programs already built in DIR; install and build nothing
#
# Exits non-zero when the client fails or a stand-in cannot start.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

port=38281
ticks=320
work_dir="$root/build/local-run"
prebuilt=""
while (($#)); do
  case "$1" in
    --port) port="${2:?--port needs a value}"; shift 2 ;;
    --ticks) ticks="${2:?--ticks needs a value}"; shift 2 ;;
    --work-dir) work_dir="${2:?--work-dir needs a value}"; shift 2 ;;
    --prebuilt) prebuilt="${2:?--prebuilt needs a value}"; shift 2 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "run-local.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

build_dir="$root/build/local"
if [[ -z "$prebuilt" ]]; then
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build_dir" -j "$(nproc)" --target kestrune fake-game local-archipelago-room
else
  build_dir="$prebuilt"
fi
kestrune="$build_dir/main/kestrune"
fake_game="$build_dir/test-support/simulated-game/fake-game"
room="$build_dir/test-support/local-archipelago-room/local-archipelago-room"
for program in "$kestrune" "$fake_game" "$room"; do
  [[ -x "$program" ]] || { echo "run-local.sh: $program is not built" >&2; exit 1; }
done

# Only a directory this script made before is emptied, never one holding something else.
marker=".kestrune-local-run"
if [[ -d "$work_dir" && -n "$(ls -A "$work_dir")" && ! -f "$work_dir/$marker" ]]; then
  echo "run-local.sh: $work_dir is not empty and not from an earlier run; choose another" >&2
  exit 1
fi
rm -rf "$work_dir"
mkdir -p "$work_dir"
touch "$work_dir/$marker"
work_dir="$(cd "$work_dir" && pwd)"
run_dir="$work_dir/run"

pids=()
stop_stand_ins() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_stand_ins EXIT

"$room" write-patch "$work_dir/demo.apzol2"

"$room" serve --port "$port" >"$work_dir/room.log" 2>&1 &
pids+=($!)
# The room prints its address once clients may connect.
endpoint=""
for _ in $(seq 200); do
  endpoint="$(sed -n 's/^listening on //p' "$work_dir/room.log")"
  [[ -n "$endpoint" ]] && break
  if ! kill -0 "${pids[0]}" 2>/dev/null; then break; fi
  sleep 0.05
done
if [[ -z "$endpoint" ]]; then
  echo "run-local.sh: the local room did not start:" >&2
  cat "$work_dir/room.log" >&2
  exit 1
fi
echo "== local room at $endpoint"

echo "== prepare: the run directory for the demo patch"
"$kestrune" prepare "$work_dir/demo.apzol2" --endpoint "$endpoint" --run-dir "$run_dir" \
  --save demo-save

# The player checks the room's demo locations one by one, then reaches the goal.
"$fake_game" --bridge "$run_dir/bridge" --saves "$work_dir/game-saves" --tick-ms 20 \
  --no-repeatable-effects --check-locations "$("$room" demo-locations)" --check-every-ms 600 \
  --goal-after-checks --log-events \
  >"$work_dir/game.log" 2>&1 &
pids+=($!)

echo "== client: $kestrune $run_dir/profile.json --headless --ticks $ticks"
status=0
# The data-package cache stays in the work directory rather than the user's own cache.
LOCALAPPDATA="$work_dir/cache" "$kestrune" "$run_dir/profile.json" --headless --ticks "$ticks" |
  tee "$work_dir/client.log" || status=$?

stop_stand_ins
trap - EXIT
echo "== the room"
sed -e '/^listening on /d' -e '/^== records/,$d' "$work_dir/room.log"
echo "== the game"
cat "$work_dir/game.log"

# Figures from the room's records (printed when it stopped), the game's save and log, and the
# client's journal.
record() { sed -n "s/^$1: //p" "$work_dir/room.log"; }
handed="$(record 'items handed')"
counts="$(cat "$work_dir"/game-saves/*.json 2>/dev/null |
  grep -o '"received:[0-9]\{20\}":[0-9][0-9]*' | sed 's/.*://' || true)"
applied="$(printf '%s\n' "$counts" | grep -c '^[0-9]' || true)"
repeated="$(printf '%s\n' "$counts" | grep -c '^\([2-9]\|[0-9][0-9]\)' || true)"
parked_as() { grep -o "\"$1\"" "$run_dir/journal.json" 2>/dev/null | wc -l || true; }
rejected="$(parked_as Rejected)"
uncertain="$(parked_as Uncertain)"
checked="$(grep -c '^checked location ' "$work_dir/game.log" || true)"
game_goal="no"
grep -q '^goal reached$' "$work_dir/game.log" && game_goal="yes"
echo "== summary"
echo "items handed by the room: ${handed:-none recorded}"
if ((repeated == 0)); then
  echo "applied by the game: $applied, each once"
else
  echo "applied by the game: $applied, $repeated of them more than once"
fi
echo "parked by the client: $((rejected + uncertain)) (rejected $rejected, uncertain $uncertain)"
locations="$(record 'locations reported')"
echo "locations checked by the game: $checked; reported to the room: ${locations%%;*};" \
  "confirmed by the room: ${locations##*confirmed: }"
echo "goal reached by the game: $game_goal; reported to the room: $(record 'goal reported')"
echo "run directory: $run_dir (profile.json, bridge/, journal.json)"
echo "logs: $work_dir/client.log, room.log, game.log; the game's saves: $work_dir/game-saves"
if ((status != 0)); then
  echo "run-local.sh: the client failed (exit $status)" >&2
  exit "$status"
fi
