# shellcheck shell=bash disable=SC2154,SC2034
# ($bin and $backend_bin come from the caller; $client, $backend and $main go back to it.)
# Shared by the whole-client memory benches (sourced, not run): the real client in demo mode
# (reference back-end on loopback, simulated network, nothing on this machine changes) under
# Xvfb, signed in with xdotool. The caller sets $bin and $backend_bin and calls, in order:
#   rig_begin NAME           skips (exit 0) without Xvfb, xdotool or the binaries; otherwise a
#                            work folder ($work), a display, and clean-up at exit
#   rig_bigjson FILE         the demo's data with 10,000 lines in its first area
#   rig_start DATA STATE     back-end and client on DATA with state folder STATE (made if
#                            missing), signed in as the demo user; sets $client, $backend, $main
#   rig_stop                 ends that client and back-end
# and kib PID FIELD (a /proc/PID/status figure in kB), mb KIB (printed as MB).
# The back-end listens on the client's built-in hosts (127.0.0.1:9000, 127.0.0.2:9000): do not
# run a bench beside scripts/demo or a screenshot.

rig_begin() {
  local name="$1" tool
  for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$name: skipped: $tool is missing"
      exit 0
    fi
  done
  if [ ! -x "$bin" ] || [ ! -x "$backend_bin" ]; then
    echo "$name: skipped: $bin or $backend_bin is not built"
    exit 0
  fi
  work="$(mktemp -d)"
  pids=()
  trap rig_cleanup EXIT
  local display=":$((150 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY="$display"
  sleep 1
}

rig_cleanup() {
  local p
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}

# 10,000 lines in the first area (the one a first start shows), each answering the simulated
# ping after 20-219 ms, every tenth never. Addresses are only looked up in the simulation.
rig_bigjson() {
  /usr/bin/python3 - "$1" <<'PY'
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
}

kib() { sed -n "s/^$2:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$1/status"; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k * 1024 / 1e6 }'; }

rig_start() {
  local data="$1" state="$2"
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

rig_stop() {
  kill -TERM "$client" "$backend" 2>/dev/null || true
  wait "$client" "$backend" 2>/dev/null || true
}
