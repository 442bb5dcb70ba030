#!/usr/bin/env bash
# Every private window message of the client is defined once, in client/core/window_messages.h.
# Fails when the header gives a number or a name twice, or when a source file under client/
# defines a message number of its own: a constant set to WM_USER + n (or 0x0400 + n), or an
# unsigned or int constant set to one of the header's numbers.
# Usage: window_messages_check.sh <source root>
set -euo pipefail

root=${1:?usage: window_messages_check.sh <source root>}
header="$root/client/core/window_messages.h"
[[ -f "$header" ]] || { echo "missing $header"; exit 1; }

pattern='^inline constexpr UINT ([A-Z0-9_]+) = ([0-9]+);'
mapfile -t rows < <(grep -E "$pattern" "$header" | sed -E "s/$pattern.*/\2 \1/")
(( ${#rows[@]} > 0 )) || { echo "no messages found in $header"; exit 1; }

status=0
dups=$(printf '%s\n' "${rows[@]}" | awk '{print $1}' | sort | uniq -d)
if [[ -n "$dups" ]]; then
  echo "numbers given more than once in window_messages.h: $(echo $dups)"
  status=1
fi
dups=$(printf '%s\n' "${rows[@]}" | awk '{print $2}' | sort | uniq -d)
if [[ -n "$dups" ]]; then
  echo "names given more than once in window_messages.h: $(echo $dups)"
  status=1
fi

numbers=$(printf '%s\n' "${rows[@]}" | awk '{print $1}' | paste -sd'|')
relative='(constexpr|const|#define)[^=]*[= ][[:space:]]*\(?(WM_USER|0x0?400)[[:space:]]*\+'
literal="(constexpr|const)[[:space:]]+(UINT|unsigned|unsigned int|int)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*=[[:space:]]*($numbers)u?[[:space:]]*;"
defined="#define[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]+\(?($numbers)\)?([[:space:]]|$)"
found=$(grep -rnE --include='*.h' --include='*.cpp' "$relative|$literal|$defined" "$root/client" |
        grep -v "^$header:" || true)
if [[ -n "$found" ]]; then
  echo "window message numbers defined outside client/core/window_messages.h:"
  echo "${found//$root\//}"
  status=1
fi

(( status == 0 )) && echo "${#rows[@]} window messages, each defined once"
exit $status
