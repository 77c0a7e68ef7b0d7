#!/usr/bin/env bash
# Runs every benchmark in its full mode under wine64 and prints the figures, with the date, the commit and the
# machine's load, for the README's performance notes: Corvane (corvane_bench), the splash screen (SplashBench, 15
# runs), Tidewell (tidewell_bench) and Quellit (quellit_bench). The benchmarks run the x86_64 build, which is built
# for size as the shipping i686 build is.
#   --compare   also builds the Corvane, splash and Tidewell benchmarks with -O3 (the former build, CMake's
#               Release, in build/x86_64-o3) and runs each right after its shipping twin, in the same Wine prefix
#   --short     each benchmark's short mode (seconds; proves that they run, the figures mean little)
# Exits with 1 when a benchmark fails (a run that did not end as expected gives no figures). Takes about 10 minutes,
# twice that with --compare, more on a loaded machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
compare=0
short=()
for arg in "$@"; do
  case "$arg" in
    --compare) compare=1 ;;
    --short) short=(--short) ;;
    *) echo "usage: scripts/bench.sh [--compare] [--short]" >&2; exit 2 ;;
  esac
done

# The splash screen and Quellit need a display: without one, a virtual one serves the whole run.
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"; fi

"$root/scripts/deps.sh"
"$root/scripts/build.sh"
trees=("$root/build/x86_64")
if [ $compare -eq 1 ]; then
  o3=$root/build/x86_64-o3
  if [ ! -f "$o3/build.ninja" ]; then
    cmake -S "$root" -B "$o3" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64.cmake" >/dev/null
  fi
  cmake --build "$o3" ${JOBS:+-j "$JOBS"} --target corvane_bench SplashBench tidewell_bench
  trees+=("$o3")
fi

prefix=$root/build/x86_64/wineprefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix.sh" "$prefix"
# Waited for (it returns once it listens). Started in the background, it could lose the race to the first
# test's own server, which is not persistent: that one ends whenever the prefix is idle for 3 seconds, under
# whatever starts then. A server that already runs (exit code 2) is left as it is.
wineserver -p >/dev/null 2>&1 || true
trap 'WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true' EXIT

label() { case "$1" in */x86_64-o3) echo "-O3 (Release)" ;; *) echo "shipping (-Os, MinSizeRel)" ;; esac; }
status=0
# run NAME TREE PROGRAM ARGS...: one benchmark in one tree, its output indented under a heading.
run() {
  local name=$1 tree=$2 program=$3
  shift 3
  echo
  echo "== $name, $(label "$tree") build, started $(date -u '+%H:%M:%S UTC')"
  local start=$SECONDS rc=0
  "$root/scripts/wine-run.sh" "$tree/$program" "$@" | sed 's/^/   /' || rc=$?
  if [ $rc -ne 0 ]; then
    echo "   FAILED: exit code $rc"
    status=1
  fi
  echo "   ($((SECONDS - start)) s)"
}

echo "Benchmarks of $(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet HEAD || echo ' (with changes)')" \
     "on $(date -u '+%Y-%m-%d'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
for tree in "${trees[@]}"; do run "Corvane" "$tree" setup-engine/bench/corvane_bench.exe "${short[@]}"; done
for tree in "${trees[@]}"; do
  if [ ${#short[@]} -gt 0 ]; then
    run "Splash screen" "$tree" bootstrapper-host/SplashBench.exe --short
  else
    run "Splash screen" "$tree" bootstrapper-host/SplashBench.exe 15
  fi
done
for tree in "${trees[@]}"; do run "Tidewell" "$tree" post-install/bench/tidewell_bench.exe "${short[@]}"; done
run "Quellit" "$root/build/x86_64" stop/bench/quellit_bench.exe "${short[@]}"
echo
echo "Load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
exit $status
