#!/usr/bin/env bash
# The whole client's memory, black-box: the real client in demo mode (reference back-end on
# loopback, simulated network, nothing on this machine changes) under Xvfb, signed in with
# xdotool. Prints the resident set idle after the first show with the demo's 12 lines and
# with a list of 10,000 lines in one area, and the peak (VmHWM) of the 10,000-line client
# during a 60 s batch speed test. Goals: 45 MB with 12 lines, 50 MB with 10,000 (idle and peak).
#   bench/client_memory.sh              the client of build/
#   ZENRUN_BIN=... ZENRUN_BACKEND=...   another build's client and back-end, side by side
#   SWEEP_SECONDS=60                    length of the speed test
# Needs Xvfb and xdotool; skipped without them. The back-end listens on the client's built-in
# hosts (127.0.0.1:9000, 127.0.0.2:9000): do not run it beside scripts/demo or a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${ZENRUN_BIN:-build/zenrun}"
backend_bin="${ZENRUN_BACKEND:-build/server/zenrun-backend}"
sweep_seconds="${SWEEP_SECONDS:-60}"
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "client_memory: skipped: $tool is missing"
    exit 0
  fi
done
if [ ! -x "$bin" ] || [ ! -x "$backend_bin" ]; then
  echo "client_memory: skipped: $bin or $backend_bin is not built"
  exit 0
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

display=":$((150 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
sleep 1

# 10,000 lines in the first area (the one a first start shows), each answering the simulated
# ping after 20-219 ms, every tenth never. Addresses are only looked up in the simulation.
/usr/bin/python3 - "$work/big.json" <<'PY'
import json, sys
d = json.load(open("server/demo/demo.json", encoding="utf-8"))
lines = []
for i in range(10000):
    lines.append({"name": "线路%05d" % i, "address": "10.200.%d.%d" % (i // 250, i % 250 + 1),
                  "onlinerate": "%d%%" % (i % 100), "l2tp": i % 2, "type": str(1 + i % 7),
                  "delay": -1 if i % 10 == 9 else 20 + i % 200})
d["areas"][0]["lines"] = lines
json.dump(d, open(sys.argv[1], "w", encoding="utf-8"), ensure_ascii=False)
PY

kib() { sed -n "s/^$2:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$1/status"; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k * 1024 / 1e6 }'; }

# Starts the back-end and the client on `data`, signs in and waits for the first show.
# Sets $client and $main.
start() {
  local data="$1" state="$work/state-$2"
  mkdir -p "$state"
  "$backend_bin" --listen 127.0.0.1:9000 --listen 127.0.0.2:9000 --data "$data" \
    --db "$state/backend.db" >"$state/backend.log" 2>&1 &
  backend=$!
  pids+=("$backend")
  for _ in $(seq 100); do
    [ "$(grep -c 'listening on' "$state/backend.log" || true)" -ge 2 ] && break
    sleep 0.1
  done
  ZENRUN_MODE=demo ZENRUN_STATE_DIR="$state" ZENRUN_DEMO_DATA="$data" "$bin" >/dev/null 2>&1 &
  client=$!
  pids+=("$client")
  local win
  win="$(xdotool search --sync --onlyvisible --name 'Zenrun 11.0' | head -1)"
  sleep 1
  xdotool windowfocus --sync "$win"
  xdotool type --delay 20 demo
  xdotool key Tab
  xdotool type --delay 20 demo123
  xdotool key Return
  sleep 2  # the login window goes; the one visible window of that name is the main window
  main="$(xdotool search --sync --onlyvisible --name 'Zenrun 11.0' | head -1)"
  sleep 5  # the first show (1 s after the window appears) and a settled heap
}

stop() {
  kill -TERM "$client" "$backend" 2>/dev/null || true
  wait "$client" "$backend" 2>/dev/null || true
}

start server/demo/demo.json small
echo "client_memory: 12 lines, idle: RSS $(mb "$(kib "$client" VmRSS)")"
stop

start "$work/big.json" big
echo "client_memory: 10,000 lines, idle: RSS $(mb "$(kib "$client" VmRSS)")"
height="$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')"
menu=$((height - 488))
cpu0="$(awk '{ print $14 + $15 }' "/proc/$client/stat")"
xdotool mousemove --window "$main" 72 $((menu + 264)) click 1  # btn_speed: start
most=0
for _ in $(seq "$sweep_seconds"); do
  sleep 1
  now="$(kib "$client" VmRSS)"
  [ "$now" -gt "$most" ] && most="$now"
done
cpu1="$(awk '{ print $14 + $15 }' "/proc/$client/stat")"
hz="$(getconf CLK_TCK)"
echo "client_memory: 10,000 lines, ${sweep_seconds} s speed test: RSS at most $(mb "$most")," \
  "VmHWM $(mb "$(kib "$client" VmHWM)"), CPU $(awk -v t=$((cpu1 - cpu0)) -v hz="$hz" \
  -v s="$sweep_seconds" 'BEGIN { printf "%.2f s (%.1f %% of one core)", t / hz, t * 100 / hz / s }')"
xdotool mousemove --window "$main" 72 $((menu + 264)) click 1  # stop
stop
