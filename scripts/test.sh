#!/usr/bin/env bash
# Builds both cross builds and runs every test: the export checks of the shipping DLLs, then ctest under wine64
# with one persistent wineserver and one X display for the whole run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"

status=0
# Every tracked C++ file as .clang-format lays it out.
"$root/scripts/check-format.sh" || status=1
"$root/scripts/check-exports.sh" "$root/build/i686/setup-engine/Corvane.dll" 1:CreateLoggingImpl 2:CreateSetupAppImpl || status=1
"$root/scripts/check-exports.sh" "$root/build/x86_64/setup-engine/Corvane.dll" 1:CreateLoggingImpl 2:CreateSetupAppImpl || status=1
for arch in i686 x86_64; do
  "$root/scripts/check-exports.sh" "$root/build/$arch/bootstrapper-host/Gantrel.dll" \
    1:BootstrapperApplicationCreate 2:BootstrapperApplicationDestroy || status=1
  "$root/scripts/check-exports.sh" "$root/build/$arch/prerequisite-ui/Primwick.dll" \
    1:MbaPrereqBootstrapperApplicationCreate 2:MbaPrereqBootstrapperApplicationDestroy || status=1
done
# The shipping build: the five stripped i686 deliverables beside the toolchain's floor (printed, not enforced).
"$root/scripts/size-report.sh" || status=1
# The 32-bit stack layout of the interface declarations (the Wine tests run 64-bit and cannot see it).
"$root/scripts/check-abi.sh" || status=1

prefix=$root/build/x86_64/wineprefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix.sh" "$prefix"
# Waited for (it returns once it listens). Started in the background, it could lose the race to the first
# test's own server, which is not persistent: that one ends whenever the prefix is idle for 3 seconds, under
# whatever starts then. A server that already runs (exit code 2) is left as it is.
wineserver -p >/dev/null 2>&1 || true
trap 'WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true' EXIT

cd "$root/build/x86_64"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)" "$@" || status=1
exit $status
