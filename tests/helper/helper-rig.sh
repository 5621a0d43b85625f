# The helper's test rig, sourced by tests/helper/helper-bus-test and bench/helper_bus.sh
# (root): a network namespace with a LAN on zr0 behind 10.200.0.254, a private bus of type
# system with the system bus's default rules and our policy, a stand-in polkit authority
# (python3-dbusmock's polkitd template) that allows our actions (polkit_delay swaps in a slow
# one), and start_helper, which runs zenrun-helperd in the namespace with the stand-in pppd and
# xl2tpd and every folder in $work.
# `client ARGS` runs tests/helper/helper_client_driver as an unprivileged user (`asuser PROGRAM
# ARGS` another of the programs copied to $work/bin; in the namespace when USER_NETNS names it;
# as the user ASUSER_UID names, 65534 unless it does). `snapshot` prints what the helper may
# change in the namespace and the folders. Needs $src and $build; leaves $work, $ns, $helperpid
# and DBUS_SYSTEM_BUS_ADDRESS set; cleans up on exit.
py=/usr/bin/python3
"$py" -c 'import dbus, dbusmock' 2>/dev/null || {
  echo "helper rig: python3-dbusmock is missing" >&2; exit 1; }
work="$(mktemp -d /tmp/zenrun-helper-test.XXXXXX)"
chmod 755 "$work"
ns="zrhelper-$$"
pids=()
mounts=()
helperpid=""
cleanup() {
  set +e
  for p in "${pids[@]}" $helperpid; do kill -9 "$p" 2>/dev/null; done
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  for p in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$p" 2>/dev/null; done
  ip netns del "$ns" 2>/dev/null
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
ok() { echo "ok: $*"; }

# --- the namespace: a LAN on zr0 behind 10.200.0.254
ip netns add "$ns"
ip -n "$ns" link set lo up
ip -n "$ns" link add zr0 type veth peer name zr1
ip -n "$ns" addr add 10.200.0.1/24 dev zr0
ip -n "$ns" link set zr0 up
ip -n "$ns" link set zr1 up
ip -n "$ns" route add default via 10.200.0.254 dev zr0 metric 100

# --- the bus: the system bus's default rules, our policy included
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.PolicyKit1" send_interface="org.freedesktop.PolicyKit1.Authority"/>
  </policy>
  <policy user="root">
    <allow own="org.freedesktop.PolicyKit1"/>
    <allow send_destination="org.freedesktop.PolicyKit1"/>
    <!-- dbus-monitor, to count what a client asks of the helper (bench/helper_bus.sh) -->
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Monitoring"/>
  </policy>
  <include>$src/helper/dist/org.zenrun.Helper1.conf</include>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork >"$work/bus.out" 2>&1 &
buspid=$!
pids+=($buspid)
for _ in $(seq 100); do [ -S "$work/bus" ] && break; sleep 0.05; done
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"

owned() {
  dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
waitowned() {
  for _ in $(seq 200); do owned "$1" && return 0; sleep 0.05; done
  return 1
}

"$py" -m dbusmock --system --template polkitd >"$work/polkit.out" 2>&1 &
polkitpid=$!
pids+=($!)
waitowned org.freedesktop.PolicyKit1 || fail "the stand-in polkit did not start"
# polkit_delay SECONDS [UIDS]: the authority answers "allowed" only after SECONDS, as while its
# agent asks the user for a password, and only to callers of UIDS where given
# (tests/helper/slow-polkit.py); 0 alone puts the usual stand-in back, which allows our actions.
polkit_delay() {
  kill "$polkitpid" 2>/dev/null; wait "$polkitpid" 2>/dev/null || true
  for _ in $(seq 100); do owned org.freedesktop.PolicyKit1 || break; sleep 0.05; done
  if [ "$1" = 0 ] && [ $# = 1 ]; then
    "$py" -m dbusmock --system --template polkitd >>"$work/polkit.out" 2>&1 &
  else
    "$py" "$src/tests/helper/slow-polkit.py" "$@" >>"$work/polkit.out" 2>&1 &
  fi
  polkitpid=$!
  pids+=($!)
  waitowned org.freedesktop.PolicyKit1 || fail "the stand-in polkit did not start again"
  [ "$1" = 0 ] && [ $# = 1 ] && allow org.zenrun.helper.connect org.zenrun.helper.dns
  return 0
}
allow() {
  local list="" a
  for a in "$@"; do list+="${list:+,}$a"; done
  dbus-send --system --print-reply --dest=org.freedesktop.PolicyKit1 \
    /org/freedesktop/PolicyKit1/Authority org.freedesktop.DBus.Mock.SetAllowed \
    "array:string:$list" >/dev/null
}
allow org.zenrun.helper.connect org.zenrun.helper.dns

mkdir -p "$work/peers" "$work/pids" "$work/run" "$work/state" "$work/home" "$work/bin"
# The unprivileged user may not reach the build folder (a checkout under /root): its programs
# run from a copy of their own.
install -m 0755 "$build/tests/helper/helper_client_driver" "$build/tests/app/helper_quit_client" \
  "$build/zenrun" "$work/bin/"
chmod 777 "$work/home"
printf 'pty "pptp 127.0.0.9 --nolaunchpppd"\nname office\n' >"$work/peers/office-vpn"
printf 'search example.lan\nnameserver 10.200.0.254\n' >"$work/resolv.conf"

start_helper() {
  ip netns exec "$ns" env DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" \
    ZENRUN_PPPD="$build/tests/platform/os/dialup/standin_pppd" ZENRUN_PPTP=/bin/true \
    ZENRUN_XL2TPD="$build/tests/platform/os/dialup/standin_xl2tpd" \
    ZENRUN_PPP_PIDDIR="$work/pids" ZENRUN_PPP_RUNDIR="${ZENRUN_BENCH_RUNDIR:-$work/run}" ZENRUN_DEV_PPP=/dev/null \
    ZENRUN_PPP_PEERSDIR="$work/peers" ZENRUN_STATE_DIR="$work/state" \
    ZENRUN_RESOLV_CONF="$work/resolv.conf" ZENRUN_HELPER_IDLE_MS="${1:-600000}" \
    STANDIN_NETNS="$ns" STANDIN_PIDDIR="$work/pids" \
    STANDIN_XL2TPD_PPPD="$build/tests/platform/os/dialup/standin_pppd" \
    "$build/helper/zenrun-helperd" >>"$work/helper.out" 2>&1 &
  helperpid=$!
  waitowned org.zenrun.Helper1 || { cat "$work/helper.out" >&2; fail "the helper did not start"; }
}

asuser() {
  local netns=() sanitizers=() v
  [ -n "${USER_NETNS:-}" ] && netns=(ip netns exec "$USER_NETNS")
  # A sanitizer build's programs keep their options (suppressions among them).
  for v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    [ -n "${!v:-}" ] && sanitizers+=("$v=${!v}")
  done
  local uid="${ASUSER_UID:-65534}"
  exec "${netns[@]}" setpriv --reuid="$uid" --regid="$uid" --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" QT_QPA_PLATFORM=offscreen \
    ZENRUN_PPP_RUNDIR="$work/run" "${sanitizers[@]}" "$work/bin/$@"
}
client() { asuser helper_client_driver "$@"; }

# What the helper may change: the namespace's routes and links, the peers files, the resolver
# file, the processes in the namespace but the helper.
snapshot() {
  ip -n "$ns" -4 route show table main
  echo "--- peers"; ls -A "$work/peers"
  echo "--- resolv"; cat "$work/resolv.conf"
  echo "--- links"; ip -n "$ns" -o link show | awk -F': ' '{ sub(/@.*/, "", $2); print $2 }' | sort
  echo "--- processes"
  for p in $(ip netns pids "$ns"); do
    [ "$p" = "$helperpid" ] && continue
    tr '\0' ' ' 2>/dev/null <"/proc/$p/cmdline"; echo
  done
}
same_as_baseline() { [ "$(snapshot)" = "$baseline" ]; }

