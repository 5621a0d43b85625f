#!/usr/bin/env bash
# The whole client's memory, black-box: the real client in demo mode (reference back-end on
# loopback, simulated network, nothing on this machine changes) under Xvfb, signed in with
# xdotool. Prints the resident set idle after the first show with the demo's 12 lines and
# with a list of 10,000 lines in one area, and the peak (VmHWM) of the 10,000-line client
# during a 60 s batch speed test. Goals: 45 MB with 12 lines, 50 MB with 10,000 (idle and peak).
#   bench/client_memory.sh              the client of build/
#   ZENRUN_BIN=... ZENRUN_BACKEND=...   another build's client and back-end, side by side
#   SWEEP_SECONDS=60                    length of the speed test
# Needs Xvfb and xdotool; skipped without them. Not beside scripts/demo or a screenshot
# (bench/memoryrig.sh says why).
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${ZENRUN_BIN:-build/zenrun}"
backend_bin="${ZENRUN_BACKEND:-build/server/zenrun-backend}"
sweep_seconds="${SWEEP_SECONDS:-60}"
# shellcheck source=bench/memoryrig.sh
. bench/memoryrig.sh
rig_begin client_memory
rig_bigjson "$work/big.json"

rig_start server/demo/demo.json "$work/state-small"
echo "client_memory: 12 lines, idle: RSS $(mb "$(kib "$client" VmRSS)")"
rig_stop

rig_start "$work/big.json" "$work/state-big"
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
rig_stop
