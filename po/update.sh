#!/usr/bin/env bash
# Extracts the app's texts into po/holmvik.pot and merges them into each
# language's catalogue (msgmerge keeps the translations; new texts come in
# untranslated, to be filled in with any gettext editor). po/check.sh, a test,
# then fails until every text is translated.
set -euo pipefail
cd "$(dirname "$0")/.."
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=entry:1c,2 \
  --add-comments=TRANSLATORS: --package-name=Holmvik --msgid-bugs-address=translations@holmvik.com \
  --sort-by-file --no-location --files-from=po/POTFILES --output=po/holmvik.pot
# The date would change the files on every run.
sed -i '/^"POT-Creation-Date:/d' po/holmvik.pot
for lang in $(cat po/LINGUAS); do
  if [ -f "po/$lang.po" ]; then
    msgmerge --quiet --update --backup=none --no-fuzzy-matching "po/$lang.po" po/holmvik.pot
  else
    msginit --no-translator --locale="$lang" --input=po/holmvik.pot --output-file="po/$lang.po"
  fi
done
