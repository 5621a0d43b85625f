# `zenrun-cli --json status` against a running client (demo platform, signed in, on a private
# session bus in a network namespace of its own): the median wall time of 20 runs, each a new
# process as a status bar starts it. The aim is at most 30 ms.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$src/build"
for f in zenrun-cli tests/app/bus_client server/zenrun-backend; do
  [ -x "$build/$f" ] || { echo "cli_status: $build/$f is not built; skipped"; exit 0; }
done
source "$src/tests/app/client-rig.sh"
enter_netns bash "$0" "$@"
trap cleanup EXIT
start_rig
start_client demo demo123
# Each run of status is paired with one of --version, which starts the same program without
# the bus: their difference is what the bus and the client add to the start of a process.
median_of() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", (v[10] + v[11]) / 2 / 1000 }'; }
: >"$work/status.us"; : >"$work/version.us"
for _ in $(seq 20); do
  for what in status version; do
    args=(--json status); [ "$what" = version ] && args=(--version)
    start=$(date +%s%N)
    "$build/zenrun-cli" "${args[@]}" >/dev/null
    echo $(( ($(date +%s%N) - start) / 1000 )) >>"$work/$what.us"
  done
done
echo "zenrun-cli --json status: median $(median_of <"$work/status.us") ms of 20 runs (aim <= 30 ms);" \
  "zenrun-cli --version, no bus: $(median_of <"$work/version.us") ms; load $(cut -d' ' -f1 /proc/loadavg)"
