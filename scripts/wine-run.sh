#!/usr/bin/env bash
# Runs a Windows program under wine64 for ctest. Output goes through a file: Wine's own service processes
# inherit the program's standard handles and outlive it, and ctest would otherwise wait for them to close.
# Address-space randomization is off for the program and every process it starts (they inherit it): this wine64
# has no preloader to reserve Wine's fixed areas before the kernel places the heap, so about one start in 5000
# found its heap on the shared user data page (0x7ffe0000) and ended at once with exit code 1, saying nothing
# under WINEDEBUG=-all. Unrandomized, the heap begins right after the loader, 48 MB below that page. Where the
# system refuses to change it (a container's system-call filter may), the program runs as it is.
norandom=(setarch "$(uname -m)" --addr-no-randomize)
"${norandom[@]}" true 2>/dev/null || norandom=()
out=$(mktemp)
"${norandom[@]}" /usr/lib/wine/wine64 "$@" >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
exit $rc
