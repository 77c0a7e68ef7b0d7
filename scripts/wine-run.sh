#!/usr/bin/env bash
# Runs a Windows program under wine64 for ctest. Output goes through a file: Wine's own service processes
# inherit the program's standard handles and outlive it, and ctest would otherwise wait for them to close.
out=$(mktemp)
/usr/lib/wine/wine64 "$@" >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
exit $rc
