#!/usr/bin/env bash
# The main job: a sample bundle run from start-up to shut-down. The bundle-engine double loads the real
# Corvane.dll, plays the managed user interface and drives the sample bundle, printing the engine log.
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
"$root/scripts/wine-run.sh" "$runner" "$root/samples/bundle" "$@"
