#!/usr/bin/env bash
# What a Linux user and the software centres try first: `holmvik --version` and
# `--help` answer without a display or a session bus; the manual page names every
# option the help lists; the desktop entry and the AppStream metainfo validate, the
# latter pedantically, with releases, screenshots and branding colours.
#
#   command-line-and-metadata.sh <holmvik binary> <build data folder> <man page> <version> <build>
set -euo pipefail
BIN="$1" DATA="$2" MAN="$3" VERSION="$4" BUILD="$5"
fail() { echo "FAIL: $*" >&2; exit 1; }
bare() { env -i PATH=/usr/bin:/bin HOME="$(mktemp -d)" timeout 10 "$@"; }

out="$(bare "$BIN" --version)" || fail "--version ended with $?"
[ "$out" = "Holmvik $VERSION ($BUILD)" ] || fail "--version said '$out'"

help="$(bare "$BIN" --help)" || fail "--help ended with $?"
grep -q '^Usage:$' <<<"$help" && grep -q '^  holmvik ' <<<"$help" || fail "--help does not name the command: $help"
options="$(sed -n '/^Application Options:/,/^$/p' <<<"$help" | grep -o -- '--[a-z-]*' | sort -u)"
for option in --background --version; do
  grep -qx -- "$option" <<<"$options" || fail "--help lists no $option"
done
# The manual page (roff spells a dash \-) documents each of them, and the help.
manual="$(sed 's/\\-/-/g' "$MAN")"
for option in $options --help; do
  grep -q -- "$option\b" <<<"$manual" || fail "the manual page does not name $option"
done
if bare "$BIN" --no-such-option >/dev/null 2>&1; then fail "an unknown option was taken"; fi

entry="$(ls "$DATA"/*.desktop)"
"$(dirname "$0")/../../../scripts/validate-desktop-entry.sh" "$entry" || fail "desktop-file-validate: $entry"
grep -qx 'SingleMainWindow=true' "$entry" || fail "the desktop entry has no SingleMainWindow"
grep -q '^Keywords=.*;' "$entry" || fail "the desktop entry has no keywords"

meta="$(ls "$DATA"/*.metainfo.xml)"
appstreamcli validate --no-net --pedantic "$meta" || fail "appstreamcli validate --pedantic: $meta"
for element in '<release ' '<screenshot type="default">' '<color type="primary" scheme_preference="light">' \
  '<color type="primary" scheme_preference="dark">'; do
  grep -qF "$element" "$meta" || fail "the metainfo has no $element"
done
echo "command line, manual page, desktop entry and metainfo: passed"
