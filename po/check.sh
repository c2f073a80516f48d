#!/usr/bin/env bash
# Every text in the code is in each language's catalogue, translated, with the
# same "%@" placeholders as its English, and no catalogue entry is left fuzzy.
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
cd "$root"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/holmvik-test-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=entry:1c,2 --no-location \
  --files-from=po/POTFILES --output="$scratch/current.pot"
status=0
for lang in $(cat po/LINGUAS); do
  if ! msgcmp "po/$lang.po" "$scratch/current.pot" 2>"$scratch/$lang.log"; then
    echo "po/$lang.po misses texts of the code (run po/update.sh, then translate):"
    cat "$scratch/$lang.log"; status=1
  fi
  if ! msgfmt --check --statistics -o /dev/null "po/$lang.po" 2>"$scratch/$lang.stats"; then
    cat "$scratch/$lang.stats"; status=1
  elif grep -qE 'fuzzy|untranslated' "$scratch/$lang.stats"; then
    echo "po/$lang.po: $(cat "$scratch/$lang.stats")"; status=1
  fi
  # The app's own placeholder is "%@", which msgfmt does not know: compare them here.
  msgfmt -o "$scratch/$lang.mo" "po/$lang.po"
  python3 - "po/$lang.po" "$scratch/$lang.mo" <<'PY' || status=1
import gettext, sys
po, mo = sys.argv[1], sys.argv[2]
with open(mo, "rb") as f:
    catalogue = gettext.GNUTranslations(f)._catalog
bad = [k for k, v in catalogue.items() if k and isinstance(k, str) and k.count("%@") != v.count("%@")]
for k in bad:
    print(f"{po}: the placeholders differ from the English: {k.split(chr(4))[-1]!r}")
sys.exit(1 if bad else 0)
PY
done
exit $status
