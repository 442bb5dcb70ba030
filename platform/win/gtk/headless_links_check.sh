#!/usr/bin/env bash
# Headless programs and the platform libraries they use must not load the toolkit: lists every
# program in the test folder (but those made to run on the desktop display) and the platform
# libraries whose dependencies include GTK, GDK or WebKit, and fails when there is any.
#   headless_links_check.sh <test program folder> <staging folder>
set -uo pipefail
tests="$1"
stage="$2"
desktop='^(plat_gtk_test|plat_webkit_test|vek_scenes|vek_display_bench)$'
checked=0
bad=0
for f in "$tests"/* "$stage"/libplat_win.so "$stage"/libplat_dui.so "$stage"/libplat_cef.so; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  name="$(basename "$f")"
  [[ "$name" =~ $desktop ]] && continue
  head -c 4 "$f" | grep -q ELF || continue
  checked=$((checked + 1))
  if ldd "$f" 2>/dev/null | grep -Eq 'lib(gtk|gdk)-3|libwebkit2gtk|libjavascriptcoregtk'; then
    echo "loads the toolkit: $f"
    bad=$((bad + 1))
  fi
done
echo "$checked checked, $bad loading the toolkit"
[ "$checked" -gt 0 ] && [ "$bad" -eq 0 ]
