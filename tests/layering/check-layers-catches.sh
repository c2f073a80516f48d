#!/usr/bin/env bash
# The layering check must fail on a bad include: each case plants one in a copy of
# the tree and expects the check to refuse it, and the untouched copy to pass.
set -euo pipefail
source_root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
checker="$source_root/tests/layering/check-layers.sh"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/holmvik-test-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tree"
(cd "$source_root" && tar cf - src tests/unit tests/fake tools) | (cd "$scratch/tree" && tar xf -)
"$checker" "$scratch/tree" >/dev/null || { echo "the untouched tree fails the check"; exit 1; }
status=0
# file to plant into | include line
while IFS='|' read -r file line; do
  copy="$scratch/case"
  rm -rf "$copy"; cp -a "$scratch/tree" "$copy"
  printf '%s\n' "$line" >>"$copy/$file"
  if "$checker" "$copy" >/dev/null 2>&1; then
    echo "not caught: '$line' in $file"; status=1
  fi
done <<'CASES'
src/GtkShell/support/Dispatcher.cpp|#include "web/WebView.h"
src/GtkShell/support/Adwaita.h|#include "desktop/Workspace.h"
src/GtkShell/web/WebView.cpp|#include "window/MainWindow.h"
src/GtkShell/web/Download.cpp|#include "desktop/Workspace.h"
src/GtkShell/desktop/Workspace.cpp|#include "panels/Panels.h"
src/GtkShell/panels/Panels.cpp|#include "window/MainWindow.h"
src/GtkShell/window/MainWindow.cpp|#include "Platform.h"
src/HolmvikMac/src/AppDelegate.cpp|#include "web/WebView.h"
src/ShellCore/src/CallbackRouter.cpp|#include <gtk/gtk.h>
src/MacCore/src/Url.cpp|#include "HolmvikMac/AppDelegate.h"
CASES
exit $status
