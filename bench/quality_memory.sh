#!/usr/bin/env bash
# The whole client's memory while a link is up and the "Connection quality" window is open,
# black-box: the real client in demo mode (reference back-end on loopback, simulated network,
# nothing on this machine changes) under Xvfb, with a list of 10,000 lines in one area, signed
# in with xdotool, connected, the window opened by a double click on the status strip. Prints
# the resident set at minute 10 of the link and at the end, and the growth between them.
# Goals: 50 MB at minute 10, no growth from minute 10 to minute 60.
#   bench/quality_memory.sh             the client of build/, 60 minutes
#   QUALITY_MINUTES=20                  a shorter run (at least 11)
# Needs Xvfb and xdotool; skipped without them. Not beside scripts/demo or a screenshot
# (bench/memoryrig.sh says why).
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${ZENRUN_BIN:-build/zenrun}"
backend_bin="${ZENRUN_BACKEND:-build/server/zenrun-backend}"
minutes="${QUALITY_MINUTES:-60}"
[ "$minutes" -ge 11 ] || minutes=11
# shellcheck source=bench/memoryrig.sh
. bench/memoryrig.sh
rig_begin quality_memory
rig_bigjson "$work/big.json"

state="$work/state"
mkdir -p "$state"
# A link that comes up would send the window to the tray; the strip must stay reachable.
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\zididov]\n"taskmincheck"=dword:00000000\n' \
  >"$state/user.reg"
chmod 600 "$state/user.reg"
rig_start "$work/big.json" "$state"
height="$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')"
menu=$((height - 488))
xdotool mousemove --window "$main" 67 $((menu + 334)) click 1  # btn_conn
sleep 4
xdotool mousemove --window "$main" 300 $((menu + 470)) click --repeat 2 --delay 80 1
if ! timeout 10 xdotool search --sync --onlyvisible --name '^(连接质量|Connection quality)$' >/dev/null; then
  echo "quality_memory: the window did not open"
  exit 1
fi
echo "quality_memory: connected, window open; RSS $(mb "$(kib "$client" VmRSS)")"
cpu0="$(awk '{ print $14 + $15 }' "/proc/$client/stat")"
ten=0
most=0
for m in $(seq "$minutes"); do
  sleep 60
  now="$(kib "$client" VmRSS)"
  [ "$now" -gt "$most" ] && most="$now"
  [ "$m" = 10 ] && ten="$now" && echo "quality_memory: minute 10: RSS $(mb "$now")"
done
cpu1="$(awk '{ print $14 + $15 }' "/proc/$client/stat")"
hz="$(getconf CLK_TCK)"
echo "quality_memory: minute $minutes: RSS $(mb "$now"), growth since minute 10:" \
  "$(( now - ten )) kB, most $(mb "$most"), client CPU $(awk -v t=$((cpu1 - cpu0)) -v hz="$hz" \
  -v s=$((minutes * 60)) 'BEGIN { printf "%.1f %% of one core", t * 100 / hz / s }')"
