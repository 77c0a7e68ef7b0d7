#!/usr/bin/env bash
# Fails when a shipping DLL does not export its entry points by undecorated name with the fixed ordinals.
# usage: check-exports.sh DLL "ordinal:name" ...
set -euo pipefail
dll=${1:?}; shift
case "$(x86_64-w64-mingw32-objdump -f "$dll")" in *pei-x86-64*) objdump=x86_64-w64-mingw32-objdump ;; *) objdump=i686-w64-mingw32-objdump ;; esac
dump=$("$objdump" -p "$dll")
base=$(sed -n 's/.*Ordinal Base \([0-9]*\).*/\1/p' <<<"$dump" | head -1)
table=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump")
status=0
for want in "$@"; do
  ord=${want%%:*}; name=${want#*:}
  # objdump lists each name with its index into the address table; the ordinal is that index plus the base.
  if ! grep -Eq "^\s*\[\s*$((ord - ${base:-1}))\]\s+$name\s*$" <<<"$table"; then
    echo "FAIL: $(basename "$dll") does not export $name as ordinal $ord"; status=1
  fi
done
decorated=$(grep -E '@[0-9]+' <<<"$table" || true)
if [ -n "$decorated" ]; then echo "FAIL: $(basename "$dll") has decorated exports:"; echo "$decorated"; status=1; fi
[ $status -eq 0 ] && echo "exports ok: $(basename "$dll")"
exit $status
