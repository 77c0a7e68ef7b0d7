#!/usr/bin/env bash
# Makes (once) the Wine prefix that the tests run in, pinned to Windows 10; a second argument sets the screen's
# dots per inch (the default prefix keeps 96).
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh PREFIX [DPI]}
dpi=${2:-}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Through the test runner's wrapper: a process start without it fails now and then (see wine-run.sh).
run=$(dirname "$0")/wine-run.sh
if [ ! -f "$prefix/.bundle-ready" ]; then
  mkdir -p "$prefix"
  "$run" wineboot -i >/dev/null 2>&1
  "$run" reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
  if [ -n "$dpi" ]; then
    "$run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  fi
  wineserver -w
  touch "$prefix/.bundle-ready"
fi
