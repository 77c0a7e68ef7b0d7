#!/usr/bin/env bash
# Fails when an interface declaration in include/ does not have the 32-bit stack layout its table in
# scripts/abi/ gives (slot order, names, stdcall argument bytes). The tests run a 64-bit build, where __stdcall
# is ignored, so a wrong parameter list would only show on x86 as a corrupted stack: this catches it at build time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec python3 "$root/scripts/abi/check_layout.py" i686-w64-mingw32-g++-posix "$root/include" "$root/scripts/abi"
