#!/usr/bin/env bash
# Configures and builds both cross builds: build/i686 (ships) and build/x86_64 (runs the tests under wine64), both
# built for size (MinSizeRel, -Os) as the deliverables ship. A tree configured another way is configured again.
# The i686 tree builds only what ships (the `shipping` target): its test programs could not run here anyway.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
type=MinSizeRel
for arch in i686 x86_64; do
  dir=$root/build/$arch
  if [ ! -f "$dir/build.ninja" ] || ! grep -qx "CMAKE_BUILD_TYPE:STRING=$type" "$dir/CMakeCache.txt"; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=$type \
          -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" >/dev/null
  fi
  targets=()
  [ "$arch" = i686 ] && [ $# -eq 0 ] && targets=(--target shipping)
  cmake --build "$dir" ${JOBS:+-j "$JOBS"} "${targets[@]}" "$@"
done
