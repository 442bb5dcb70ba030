#!/usr/bin/env bash
# Every private window message of the client is defined once, in client/core/window_messages.h.
# Fails when the header gives a number or a name twice, or when a source file under client/
# defines a message number of its own: a constant set to WM_USER + n (or 0x0400 + n), or an
# unsigned or int constant set to one of the header's numbers; or when a message posted with a
# heap payload has no row in the header's payload table.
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

# Every message the client posts with a heap payload has a row in the payload table, so what is
# still queued for a destroyed window is freed by its kind: a PostMessage call (with the line
# after it) whose wParam or lParam is a cast pointer, or a posting helper called with the message
# and a new object. 1125 (the player) and 1178 (the job) carry pointers the receiver does not own.
not_owned='WM_MEDIA_END|WM_SUBMIT_QUESTION'
table=$(sed -n '/kPayloadRows\[\] = {/,/^};/p' "$header" | grep -oE '\{WM_[A-Z0-9_]+' | tr -d '{' | sort -u)
sources=$(find "$root/client" -name '*.cpp' ! -name '*_test.cpp' ! -path '*/testutil/*' | sort)
posted=$( (
  # shellcheck disable=SC2086
  awk 'prev != "" { print prev " " $0; prev = "" } /PostMessage\(/ { prev = $0 }' $sources |
    grep -E 'reinterpret_cast<[WL]PARAM>' | grep -oE 'WM_[A-Z0-9_]+'
  # shellcheck disable=SC2086
  grep -hoE '\((WM_[A-Z0-9_]+), new ' $sources | grep -oE 'WM_[A-Z0-9_]+'
) | grep -vxE "$not_owned" | sort -u)
[[ -n "$posted" ]] || { echo "no posted payloads found under client/"; status=1; }
missing=$(comm -23 <(echo "$posted") <(echo "$table"))
if [[ -n "$missing" ]]; then
  echo "messages posted with a heap payload but without a row in kPayloadRows: $(echo $missing)"
  status=1
fi

(( status == 0 )) && echo "${#rows[@]} window messages, each defined once; $(echo "$posted" | wc -l) posted with a heap payload, each in the payload table"
exit $status
