# The package test's second half, sourced by its trial (tests/package/package-test) once the
# first install-to-purge round with systemd's stand-ins has passed: the same machine without
# systemd, where only the maintainer scripts can stop the helper. The helper dials through the
# stand-in pppd (tests/platform/os/dialup/standin_pppd) on a LAN of this network namespace, with a
# stand-in polkit (python3-dbusmock) on the system bus; the clients are
# tests/helper/helper_client_driver, run as nobody.
#
# Uses the trial's fail, ok, ms_since, owned, purged, $work, $deb and $home.

# The stand-ins stay on PATH: a maintainer script that called systemd where it does not run
# would leave its call in the record.
rm -rf /run/systemd
: >"$work/systemd.calls"
readonly HELPERD=/usr/libexec/zenrun/zenrun-helperd

# A LAN on zr0 behind 10.200.0.254, and the namespace under a name, which the stand-in pppd
# checks before it makes an interface.
ip link add zr0 type veth peer name zr1
ip addr add 10.200.0.1/24 dev zr0
ip link set zr0 up
ip link set zr1 up
ip route add default via 10.200.0.254 dev zr0 metric 100
mkdir -p /run/netns "$work/pids"
touch /run/netns/zrpkg
mount --bind /proc/self/ns/net /run/netns/zrpkg

# The stand-in polkit in place of the real one, which the first round may have had the bus start.
bus_pid() {
  dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID "string:$1" 2>/dev/null | awk '/uint32/ { print $2 }'
}
if polkitd="$(bus_pid org.freedesktop.PolicyKit1)" && [ -n "$polkitd" ]; then
  kill "$polkitd"
  for _ in $(seq 200); do [ -z "$(bus_pid org.freedesktop.PolicyKit1)" ] && break; sleep 0.05; done
fi
# Only the user polkitd may own the name, as the system's bus policy says.
setpriv --reuid=polkitd --regid=polkitd --clear-groups env -i HOME=/ \
  /usr/bin/python3 -m dbusmock --system --template polkitd >"$work/polkit.out" 2>&1 &
allowed=""
for _ in $(seq 200); do
  dbus-send --system --print-reply --dest=org.freedesktop.PolicyKit1 /org/freedesktop/PolicyKit1/Authority \
    org.freedesktop.DBus.Mock.SetAllowed array:string:org.zenrun.helper.connect,org.zenrun.helper.dns \
    >/dev/null 2>&1 && allowed=1 && break
  sleep 0.05
done
[ -n "$allowed" ] || { cat "$work/polkit.out" >&2; fail "the stand-in polkit did not start"; }

helper_pids() {  # every process running our program, also once dpkg has deleted it
  local d
  for d in /proc/[0-9]*; do
    case "$(readlink "$d/exe" 2>/dev/null)" in "$HELPERD" | "$HELPERD (deleted)") echo "${d#/proc/}" ;; esac
  done
}
# The installed helper as the bus would start it, but dialling through the stand-in pppd.
start_helper() {
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin ZENRUN_PPPD="$work/bin/standin_pppd" \
    ZENRUN_PPTP=/bin/true ZENRUN_PPP_PIDDIR="$work/pids" ZENRUN_DEV_PPP=/dev/null \
    STANDIN_NETNS=zrpkg STANDIN_PIDDIR="$work/pids" "$HELPERD" >>"$work/helperd-hand.out" 2>&1 &
  helperd=$!
  for _ in $(seq 200); do owned && break; sleep 0.05; done
  owned || { cat "$work/helperd-hand.out" >&2; fail "the helper started by hand did not take its name"; }
}
client() {  # scenario, output file: a client of the helper, as nobody, left running
  setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin HOME="$home" \
    XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen "$work/bin/helper_client_driver" \
    "${@:3}" >"$work/$2" 2>&1 &
  eval "$1=\$!"
}
wait_for() {  # marker, output file
  for _ in $(seq 300); do grep -q "^@ $1" "$work/$2" && return 0; sleep 0.05; done
  cat "$work/$2" >&2
  fail "the client never said '$1'"
}
install_plain() {
  dpkg -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg -i without systemd"; }
  [ ! -s "$work/systemd.calls" ] || { cat "$work/systemd.calls" >&2; fail "systemd was called where it does not run"; }
}
file_id() { stat -c '%i %U:%G %a' "$1"; }
resolv_shape() {  # the resolver file as it was given: a file's bytes and identity, or a link
  if [ -L /etc/resolv.conf ]; then echo "link to $(readlink /etc/resolv.conf)"
  else echo "file $(file_id /etc/resolv.conf) $(sha256sum </etc/resolv.conf)"; fi
}

# The resolver file of this copy of the machine, with an owner group and mode of its own.
chgrp 65534 /etc/resolv.conf
chmod 0640 /etc/resolv.conf
cp /etc/resolv.conf "$work/resolv.conf.first"
resolv_was="$(resolv_shape)"

# --- purged while a client holds a link, routes and DNS, and one more asks meanwhile ----------
install_plain
start_helper
client holder hold.out hold pptp 10.200.0.254
client dnsclient dns.out dns zr0 10.200.0.53
wait_for up hold.out
wait_for 'dns set' dns.out
[ -n "$(ip route show proto 231)" ] || fail "the dial added no routes"
grep -q '^nameserver 10.200.0.53$' /etc/resolv.conf || fail "the DNS was not set"
# A client may ask the helper after the stop before removal, and the bus, whose activation file
# is still there, starts the helper again; the installed prerm does so at its end, so that the
# helper postrm must stop is there every time.
prerm=/var/lib/dpkg/info/zenrun.prerm
{ grep -vx 'exit 0' "$prerm"
  echo 'dbus-send --system --print-reply --dest=org.zenrun.Helper1 /org/zenrun/Helper1 org.zenrun.Helper1.Version >/dev/null'
  echo "dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID string:org.zenrun.Helper1 >$work/again"
  echo 'exit 0'; } >"$work/prerm" && cat "$work/prerm" >"$prerm"
start=$(date +%s%N)
dpkg -P zenrun >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "dpkg -P with a client using the helper"; }
purge_ms=$(ms_since "$start")
[ -z "$(helper_pids)" ] || fail "a helper still runs after the purge: $(helper_pids)"
wait "$helperd" || fail "the helper the clients used did not end cleanly ($?)"
again="$(awk '/uint32/ { print $2 }' "$work/again")"
[ -n "$again" ] || fail "the bus did not start the helper again after the stop"
[ -z "$(ip route show proto 231)" ] || fail "routes of ours are left: $(ip route show proto 231)"
[ "$(resolv_shape)" = "$resolv_was" ] || fail "the resolver file is $(resolv_shape), was $resolv_was"
[ ! -e /run/zenrun ] || fail "the purge left /run/zenrun"
kill -TERM "$holder" "$dnsclient"
wait "$holder" "$dnsclient" 2>/dev/null || true
dbus-send --system --print-reply --dest=org.zenrun.Helper1 /org/zenrun/Helper1 \
  org.zenrun.Helper1.Version >/dev/null 2>&1 && fail "the bus still starts the helper"
sleep 1
[ ! -e /run/zenrun ] || fail "/run/zenrun came back once the clients had gone"
[ -z "$(helper_pids)" ] || fail "a helper runs again once the clients had gone"
purged "dpkg -P without systemd, with clients"
ok "dpkg -P without systemd in $purge_ms ms, a client dialled with routes and DNS: the helper (and the one the bus started again, PID $again) stopped; routes gone, the resolver file as it was, no /run/zenrun even once the clients went"

# --- purged after the helper was killed with the DNS set: the purge puts the file back ---------
for shape in file link; do
  if [ "$shape" = link ]; then
    mkdir -p /run/elsewhere
    cp "$work/resolv.conf.first" /run/elsewhere/resolv.conf
    ln -sfn /run/elsewhere/resolv.conf /etc/resolv.conf
  fi
  resolv_was="$(resolv_shape)"
  install_plain
  start_helper
  client dnsclient dns.out dns zr0 10.200.0.53
  wait_for 'dns set' dns.out
  kill -9 "$helperd"; wait "$helperd" 2>/dev/null || true
  kill -9 "$dnsclient"; wait "$dnsclient" 2>/dev/null || true
  grep -q '^# Written by Zenrun' /etc/resolv.conf || fail "$shape: the DNS did not stay after the kill"
  # The PID file the killed helper left, naming a process that is not ours.
  sleep 600 &
  other=$!
  echo "$other" >/run/zenrun/zenrun-helperd.pid
  dpkg -P zenrun >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "$shape: dpkg -P"; }
  kill -0 "$other" 2>/dev/null || fail "$shape: the purge signalled the process a stale PID file named"
  kill "$other"; wait "$other" 2>/dev/null || true
  [ "$(resolv_shape)" = "$resolv_was" ] || fail "$shape: the resolver file is $(resolv_shape), was $resolv_was"
  [ "$shape" = file ] || [ "$(cat /run/elsewhere/resolv.conf)" = "$(cat "$work/resolv.conf.first")" ] ||
    fail "the file the link points to was changed"
  purged "dpkg -P without systemd, after a killed helper ($shape)"
  ok "dpkg -P after a killed helper: the resolver $shape comes back as it was ($resolv_was) before its copy goes; a stale PID file's process is left alone"
done
rm /etc/resolv.conf
cp -p "$work/resolv.conf.first" /etc/resolv.conf
