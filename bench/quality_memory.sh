#!/usr/bin/env bash
# The whole client's memory while a link is up and the "Connection quality" window is open,
# black-box: the real client in demo mode (reference back-end on loopback, simulated network,
# nothing on this machine changes) under Xvfb, with a list of 10,000 lines in one area, signed
# in with xdotool, connected, the window opened by a double click on the status strip. Prints
# the resident set at minute 10 of the link and at the end, and the growth between them.
# Goals: 50 MB at minute 10, no growth from minute 10 to minute 60.
#   bench/quality_memory.sh             the client of build/, 60 minutes
#   QUALITY_MINUTES=20                  a shorter run (at least 11)
# Needs Xvfb and xdotool; skipped without them. The back-end listens on the client's built-in
# hosts (127.0.0.1:9000, 127.0.0.2:9000): do not run it beside scripts/demo or a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${ZENRUN_BIN:-build/zenrun}"
backend_bin="${ZENRUN_BACKEND:-build/server/zenrun-backend}"
minutes="${QUALITY_MINUTES:-60}"
[ "$minutes" -ge 11 ] || minutes=11
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "quality_memory: skipped: $tool is missing"
    exit 0
  fi
done
if [ ! -x "$bin" ] || [ ! -x "$backend_bin" ]; then
  echo "quality_memory: skipped: $bin or $backend_bin is not built"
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

# 10,000 lines in the first area, as bench/client_memory.sh makes them.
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

state="$work/state"
mkdir -p "$state"
# A link that comes up would send the window to the tray; the strip must stay reachable.
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\zididov]\n"taskmincheck"=dword:00000000\n' \
  >"$state/user.reg"
chmod 600 "$state/user.reg"
"$backend_bin" --listen 127.0.0.1:9000 --listen 127.0.0.2:9000 --data "$work/big.json" \
  --db "$state/backend.db" >"$state/backend.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ "$(grep -c 'listening on' "$state/backend.log" || true)" -ge 2 ] && break
  sleep 0.1
done
ZENRUN_MODE=demo ZENRUN_STATE_DIR="$state" ZENRUN_DEMO_DATA="$work/big.json" "$bin" >/dev/null 2>&1 &
client=$!
pids+=("$client")
win="$(xdotool search --sync --onlyvisible --name 'Zenrun 11.0' | head -1)"
sleep 1
xdotool windowfocus --sync "$win"
xdotool type --delay 20 demo
xdotool key Tab
xdotool type --delay 20 demo123
xdotool key Return
sleep 2
main="$(xdotool search --sync --onlyvisible --name 'Zenrun 11.0' | head -1)"
sleep 5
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
  "$(( (now - ten) )) kB, most $(mb "$most"), client CPU $(awk -v t=$((cpu1 - cpu0)) -v hz="$hz" \
  -v s=$((minutes * 60)) 'BEGIN { printf "%.1f %% of one core", t * 100 / hz / s }')"
