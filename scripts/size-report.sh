#!/usr/bin/env bash
# Prints the sizes of the five shipping deliverables (the stripped i686 build) beside the toolchain's floor, an
# empty static C++ DLL linked the same way, and each one's aim. Run after scripts/build.sh; scripts/test.sh
# prints it too. It reports and never fails on an aim: sizes are read, not enforced, here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/i686
floor=$build/scripts/size-floor/EmptyFloor.dll
# deliverable, path in the build tree, aim in KB (1 KB = 1024 bytes)
items=(
  "Corvane.dll setup-engine/Corvane.dll 600"
  "Gantrel.dll bootstrapper-host/Gantrel.dll 450"
  "Primwick.dll prerequisite-ui/Primwick.dll 680"
  "Tidewell.exe post-install/Tidewell.exe 470"
  "Quellit.exe stop/Quellit.exe 20"
)
size() { stat -c %s "$1"; }
kb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1024 }'; }
if [ ! -f "$floor" ]; then echo "size report: $floor is not built (run scripts/build.sh)" >&2; exit 1; fi
floorBytes=$(size "$floor")
echo "Shipping sizes (i686, built for size, static runtime, unused sections dropped, stripped; 1 KB = 1024 bytes)"
printf '%-14s %12s %10s %14s %8s %10s  %s\n' deliverable bytes KB "above floor" aim "below aim" verdict
printf '%-14s %12s %10s %14s %8s %10s  %s\n' "(floor)" "$floorBytes" "$(kb "$floorBytes")" "" "" "" \
  "empty static C++ DLL"
status=0
for item in "${items[@]}"; do
  read -r name path aim <<<"$item"
  file=$build/$path
  if [ ! -f "$file" ]; then printf '%-14s %s\n' "$name" "not built"; status=1; continue; fi
  if i686-w64-mingw32-objdump -h "$file" | grep -q '\.debug_\|\.symtab'; then stripped="NOT stripped"; else stripped=""; fi
  bytes=$(size "$file")
  verdict="within aim"
  [ "$bytes" -lt $((aim * 1024)) ] || verdict="OVER aim"
  printf '%-14s %12s %10s %14s %8s %10s  %s %s\n' "$name" "$bytes" "$(kb "$bytes")" "$(kb $((bytes - floorBytes)))" \
    "$aim" "$(kb $((aim * 1024 - bytes)))" "$verdict" "$stripped"
done
exit $status
