#!/usr/bin/env bash
# The main job: the sample bundle's roads from start-up to shut-down. The bundle-engine double enters through the real
# Gantrel.dll, as the bundle engine does; Gantrel hands on to the managed-host double, which runs the managed user
# interface double over the real Corvane.dll; the engine double drives the sample bundle and runs its product package
# (msiexec) and Tidewell.exe for real; Corvane starts the real Quellit.exe. Each road prints a short report with the
# paths of its logs and of the splash screen's screenshot. Extra arguments go to the runner (a road's name, --verbose).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
prefix=$root/build/x86_64/wineprefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix.sh" "$prefix"
runner=$root/build/x86_64/sample-run/SampleBundleRun.exe
if [ ! -f "$runner" ]; then
  echo "The sample bundle run is not built yet." >&2
  exit 1
fi
# Gantrel's splash screen needs a display: without one, a virtual one serves.
launcher=()
if [ -z "${DISPLAY:-}" ]; then launcher=(xvfb-run -a); fi
"${launcher[@]}" "$root/scripts/wine-run.sh" "$runner" "$root/samples/bundle" --from-gantrel "$@"
