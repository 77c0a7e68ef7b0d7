#!/usr/bin/env bash
# Configures and builds both cross builds: build/i686 (ships) and build/x86_64 (runs the tests under wine64).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for arch in i686 x86_64; do
  dir=$root/build/$arch
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" >/dev/null
  fi
  cmake --build "$dir" ${JOBS:+-j "$JOBS"} "$@"
done
