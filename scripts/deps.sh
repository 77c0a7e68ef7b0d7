#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine (as root), when missing. When another install
# holds the package manager's lock (an unattended upgrade, a second command started beside this one), it waits for
# it, saying so, up to APT_LOCK_WAIT seconds (default 600) in all, and then gives up with apt-get's own message.
set -euo pipefail
pkgs=(cmake ninja-build g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686
      binutils-mingw-w64-x86-64 wine wine64 xvfb xauth libboost-dev msitools wixl openssl python3 python3-pyftpdlib
      googletest clang-format)
lock_wait=${APT_LOCK_WAIT:-600}

# apt-get, tried again every 5 s while it is refused a lock that another process holds (its messages in English, as
# they are read here). apt-get's own DPkg::Lock::Timeout would not do: update ignores it for the lists lock.
started=$SECONDS
said=0
apt_get() {
  local out rc
  while :; do
    rc=0
    out=$(LC_ALL=C apt-get "$@" 2>&1) || rc=$?
    [ $rc -eq 0 ] && return 0
    if grep -q "Could not get lock" <<<"$out" && [ $((SECONDS - started)) -lt "$lock_wait" ]; then
      if [ $said -eq 0 ]; then
        echo "$(grep -m1 "Could not get lock" <<<"$out" | sed 's/^E: //'): waiting for it, up to $lock_wait s."
        said=1
      fi
      sleep 5
      continue
    fi
    printf '%s\n' "$out" >&2
    if grep -q "Could not get lock" <<<"$out"; then
      echo "The package manager's lock was not free within $lock_wait s (APT_LOCK_WAIT)." >&2
    fi
    return $rc
  done
}

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
