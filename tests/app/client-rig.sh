# The signed-in client on a private session bus, for tests/app/cli-test and bench/cli_status.sh
# (sourced; `src` and `build` set). The caller first re-enters itself in a network namespace of
# its own (enter_netns), where the reference back-end serves the client's built-in loopback
# hosts; the demo platform simulates the link, so nothing on this machine changes.
#   enter_netns "$0" "$@"  re-runs the caller in a new network namespace, or exits 77
#   start_rig              work folder, back-end, session bus (DBUS_SESSION_BUS_ADDRESS)
#   start_client [USER PASS]  the client (bus_client), signed in when USER PASS are given
#   stop_client            ends the client started last
#   cleanup                ends everything (the caller's EXIT trap)

enter_netns() {
  [ -n "${ZENRUN_RIG_NETNS:-}" ] && return 0
  export ZENRUN_RIG_NETNS=1
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net "$@"
  elif unshare --user --map-root-user --net true 2>/dev/null; then
    exec unshare --user --map-root-user --net "$@"
  fi
  echo "no network namespace can be made here"
  exit 77
}

rigpids=()
clientpid=""
cleanup() {
  set +e
  for p in $clientpid "${rigpids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}

start_rig() {
  command -v dbus-daemon >/dev/null || { echo "dbus-daemon is missing"; exit 77; }
  work="$(mktemp -d /tmp/zenrun-client-rig.XXXXXX)"
  chmod 0755 "$work"
  mkdir -m 0755 "$work/bus"
  mkdir "$work/state"
  ip link set lo up
  "$build/server/zenrun-backend" --listen 127.0.0.1:9000 --listen 127.0.0.2:9000 \
    --data "$src/server/demo/demo.json" --db "$work/backend.db" >"$work/backend.log" 2>&1 &
  rigpids+=($!)
  # A bus of the session kind, as the desktop starts one per user.
  dbus-daemon --session --nofork --print-address=1 --address="unix:dir=$work/bus" \
    >"$work/bus.address" 2>"$work/bus.log" &
  rigpids+=($!)
  for _ in $(seq 100); do
    [ "$(grep -c 'listening on' "$work/backend.log")" -ge 2 ] && [ -s "$work/bus.address" ] && break
    sleep 0.05
  done
  [ -s "$work/bus.address" ] || { echo "the session bus did not start"; cat "$work/bus.log"; exit 1; }
  DBUS_SESSION_BUS_ADDRESS="$(head -1 "$work/bus.address")"
  export DBUS_SESSION_BUS_ADDRESS
  unset DISPLAY WAYLAND_DISPLAY
}

# Starts the client; returns once it serves its interface (and, signed in, has filled the
# line list).
start_client() {
  local out="$work/client.$RANDOM.out"
  : >"$out"  # before the client's own shell opens it: the wait below reads it at once
  env QT_QPA_PLATFORM=offscreen ZENRUN_MODE=demo ZENRUN_STATE_DIR="$work/state" \
    ZENRUN_DEMO_DATA="$src/server/demo/demo.json" "$build/tests/app/bus_client" "$@" \
    >"$out" 2>"$out.err" &
  clientpid=$!
  local want="login window shown"
  [ $# -ge 2 ] && want="signed in"
  for _ in $(seq 200); do
    grep -q "$want" "$out" && break
    kill -0 "$clientpid" 2>/dev/null || break
    sleep 0.05
  done
  grep -q "$want" "$out" || { echo "the client did not start:"; cat "$out" "$out.err"; exit 1; }
  [ $# -ge 2 ] || return 0
  # The main window's first showing fills the line list a second after it appears.
  for _ in $(seq 100); do
    "$build/zenrun-cli" --json status 2>/dev/null | grep -q '"line":"[^"]' && return 0
    sleep 0.05
  done
  echo "the client's line list stayed empty"; exit 1
}

stop_client() {
  [ -n "$clientpid" ] || return 0
  kill "$clientpid" 2>/dev/null
  wait "$clientpid" 2>/dev/null || true
  clientpid=""
}
