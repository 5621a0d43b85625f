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
# the bus: their difference is what the bus and the client add to a process's start. Wall
# time is what a status bar waits; the processor time (user + system) of the program alone
# tells what it costs when other work shares the processors.
python3 - "$build/zenrun-cli" <<'PY'
import os, resource, statistics, subprocess, sys, time

def run(args):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run([sys.argv[1], *args], stdout=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall * 1000, cpu * 1000

runs = {"status": [], "version": []}
for _ in range(20):
    runs["status"].append(run(["--json", "status"]))
    runs["version"].append(run(["--version"]))
med = lambda what, i: statistics.median(r[i] for r in runs[what])
print(f"zenrun-cli --json status: median {med('status', 0):.1f} ms wall of 20 runs (aim <= 30 ms), "
      f"{med('status', 1):.1f} ms processor; --version (no bus): {med('version', 0):.1f} ms wall, "
      f"{med('version', 1):.1f} ms processor; load {os.getloadavg()[0]:.2f} on {os.cpu_count()} processors")
PY
