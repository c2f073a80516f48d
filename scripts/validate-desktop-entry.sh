#!/usr/bin/env bash
# desktop-file-validate, with one allowance: Debian 12's validator (0.26) predates the
# desktop-entry format's SingleMainWindow key and calls it an error; newer ones
# (Debian 13's 0.28) know it. Every other message still fails.
#
#   scripts/validate-desktop-entry.sh <entry.desktop>
set -uo pipefail
out="$(desktop-file-validate "$1" 2>&1)"
status=$?
if [ "$status" -ne 0 ]; then
  rest="$(grep -v 'contains key "SingleMainWindow" in group "Desktop Entry", but keys extending the format should start with "X-"' <<<"$out" || true)"
  if [ -n "$rest" ] || dpkg --compare-versions "$(dpkg-query -W -f='${Version}' desktop-file-utils)" ge 0.27; then
    echo "$out" >&2
    exit 1
  fi
fi
[ -z "$out" ] || echo "$out"
exit 0
