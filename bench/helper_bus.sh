# zenrun-helperd's cost, on the helper's test rig (root): its memory idle and with a client's
# link up, the calls of one connect cycle (counted on the bus) and the time from its first
# route to the link up with the stand-in pppd, a trivial call's round trip, 2000 routes
# through the helper against netlink in-process, and the client as the desktop user: its
# memory and what of it runs as root.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$src/build"
[ "$(id -u)" = 0 ] || { echo "helper_bus: needs root; skipped"; exit 0; }
source "$src/tests/helper/helper-rig.sh"
# The helper's record lives in /run (a tmpfs) when installed; here too, on a tmpfs of its own
# where the machine's /run is not one (a container), so a sync costs what it costs there.
run="/run/zenrun-bench-$$"
mkdir -p "$run"
[ "$(stat -f -c %T /run)" = tmpfs ] || mount -t tmpfs -o size=16m,mode=0700 tmpfs "$run" ||
  echo "helper_bus: $run is not a tmpfs; the record's syncs count in the figures"
trap 'umount "$run" 2>/dev/null; rm -rf "$run"; cleanup' EXIT
export ZENRUN_BENCH_RUNDIR="$run"
start_helper
rssOf() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
idle=$(rssOf "$helperpid")
client hold pptp 10.200.0.254 >"$work/hold.out" 2>&1 &
holder=$!
for _ in $(seq 300); do grep -q '^@ up' "$work/hold.out" && break; sleep 0.05; done
grep -q '^@ up' "$work/hold.out" || { cat "$work/hold.out"; exit 1; }
echo "helper RSS: idle $idle MB, with one client's link and routes up $(rssOf "$helperpid") MB"
kill "$holder"; wait "$holder" 2>/dev/null || true

# One connect cycle of the client's helper-backed platform (routes in, dial, link up,
# counters, hang-up, routes out): the calls it makes to the helper, counted on the bus, and
# the time from the first route to the link up with the stand-in pppd.
for proto in pptp l2tp; do
  stdbuf -oL dbus-monitor --address "$DBUS_SYSTEM_BUS_ADDRESS" --profile >"$work/monitor.out" 2>&1 &
  monitor=$!
  sleep 0.5
  (client cycle "$proto" 10.200.0.254) >"$work/cycle.out" 2>&1 || { cat "$work/cycle.out"; exit 1; }
  sleep 0.5
  kill "$monitor"; wait "$monitor" 2>/dev/null || true
  calls=$(awk '$1 == "mc" && $5 == "org.zenrun.Helper1" && $8 != "Version" { print $8 }' \
    "$work/monitor.out")
  echo "$proto connect cycle: $(wc -l <<<"$calls") helper calls ($(paste -sd' ' <<<"$calls")), link up $(sed -n 's/^@ connected after //p' "$work/cycle.out") ms after the first route"
done
ip netns exec "$ns" env DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" \
  "$build/bench/helper_bench" "$(ip -n "$ns" -o link show dev zr0 | cut -d: -f1)"

# The client itself as nobody, in real mode: every privileged service is the helper's.
setpriv --reuid=65534 --regid=65534 --clear-groups \
  env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" QT_QPA_PLATFORM=offscreen \
  ZENRUN_MODE=real "$work/bin/zenrun" >"$work/client.out" 2>&1 &
client=$!
sleep 4
kill -0 "$client" 2>/dev/null || { echo "the client ended early:"; cat "$work/client.out"; exit 1; }
rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$client/status")
user=$(ps -o user= -p "$client")
roots=$( (ps -o pid=,user=,comm= --ppid "$client" || true) | awk '$2 == "root"' | wc -l)
echo "client as $user: RSS $((rss / 1024)) MB; processes of it running as root: $roots (the helper is the bus's)"
kill "$client" 2>/dev/null || true
wait "$client" 2>/dev/null || true
