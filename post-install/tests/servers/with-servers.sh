#!/usr/bin/env bash
# Runs a command with Tidewell's loopback test servers: usage: with-servers.sh SERVED_DIR COMMAND...
# The servers' addresses reach the command as TIDEWELL_TEST_HTTP, TIDEWELL_TEST_HTTP_OTHER, TIDEWELL_TEST_HTTPS,
# TIDEWELL_TEST_HTTPS_UNTRUSTED, TIDEWELL_TEST_FTP, TIDEWELL_TEST_FTP_SLOW_GREETING and TIDEWELL_TEST_SILENT, the test
# certificate authority as TIDEWELL_TEST_CA and the HTTP servers' record of requests as TIDEWELL_TEST_REQUESTS (Windows paths). The servers stop when the command ends, however it ends; they also stop by themselves if this
# script is killed.
set -uo pipefail
served=$1
shift
state=$(mktemp -d)
/usr/bin/python3 "$(dirname "$0")/test_servers.py" "$served" "$state" >"$state/log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$state"' EXIT
for _ in $(seq 200); do
  [ -s "$state/ports" ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$state/ports" ]; then
  echo "the test servers did not start:" >&2
  cat "$state/log" >&2
  exit 1
fi
# shellcheck disable=SC1091
source "$state/ports"
export TIDEWELL_TEST_CA="Z:${state//\//\\}\\ca.der"
export TIDEWELL_TEST_REQUESTS="Z:${state//\//\\}\\requests.log"
"$@"
