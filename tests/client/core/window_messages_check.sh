#!/usr/bin/env bash
# Every private window message of the client is defined once, in client/core/window_messages.h.
# Fails when the header gives a number or a name twice, or when a source file under client/
# defines a message number of its own: a constant set to WM_USER + n (or 0x0400 + n), or an
# unsigned or int constant set to one of the header's numbers; when a heap payload is posted past
# client/core/message_payload.h (a new object cast into a message parameter, a cast pointer in a
# PostMessage call); or when a message posted with a heap payload has no row in the header's
# payload table.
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

# Every heap payload the client posts goes through client/core/message_payload.h (msgpayload::Post,
# PostText), which checks the message's row in the payload table and frees the payload
# when the post fails: no source file under client/ (tests aside) casts a new object into a
# message parameter, and no PostMessage call (with the line after it) carries a cast pointer,
# but for the messages whose pointer the receiver does not own - 1125 (the player) and 1178 (the
# job) - and the UI loop's own task message (a counted reference, client/ui/main_message_loop.cpp).
not_owned='WM_MEDIA_END|WM_SUBMIT_QUESTION'
payload_source="$root/client/core/message_payload.cpp"
loop_source="$root/client/ui/main_message_loop.cpp"
table=$(sed -n '/kPayloadRows\[\] = {/,/^};/p' "$header" | grep -oE '\{WM_[A-Z0-9_]+' | tr -d '{' | sort -u)
sources=$(find "$root/client" \( -name '*.cpp' -o -name '*.h' \) ! -name '*_test.cpp' ! -name '*_bench.cpp' ! -path '*/testutil/*' |
          grep -vxF -e "$payload_source" | sort)
cast_new=$(grep -nE 'reinterpret_cast<[WL]PARAM>\(new\b' $sources || true)
if [[ -n "$cast_new" ]]; then
  echo "a new object cast into a message parameter (post it with msgpayload::Post):"
  echo "${cast_new//$root\//}"
  status=1
fi
# shellcheck disable=SC2086
cast_posts=$(awk 'function show(text, line,   i, rest, j) {
                   i = index(text, "PostMessage("); rest = substr(text, i); j = index(rest, ";")
                   if (j > 0) rest = substr(rest, 1, j)
                   print FILENAME ":" line ": " rest
                 }
                 prev != "" { show(prev " " $0, prevline); prev = "" }
                 /PostMessage\(/ { prev = $0; prevline = FNR }
                 END { if (prev != "") show(prev, prevline) }' $(echo "$sources" | grep -vxF -e "$loop_source") |
             grep -E 'PostMessage\(.*reinterpret_cast<[WL]PARAM>' | grep -vE "$not_owned" || true)
if [[ -n "$cast_posts" ]]; then
  echo "a pointer posted past msgpayload (post heap payloads with msgpayload::Post):"
  echo "$cast_posts" | sed -E "s#^$root/##; s/[[:space:]]+/ /g"
  status=1
fi
# The messages posted through msgpayload each have a row (the typed forms check it as they compile;
# this keeps the table and the senders in view together).
# shellcheck disable=SC2086
posted=$(grep -hoE 'msgpayload::(Post|PostText)<WM_[A-Z0-9_]+>' $sources |
         grep -oE 'WM_[A-Z0-9_]+' | grep -vxE "$not_owned" | sort -u)
[[ -n "$posted" ]] || { echo "no posted payloads found under client/"; status=1; }
missing=$(comm -23 <(echo "$posted") <(echo "$table"))
# Messages posted without a payload (Post<WM_X>(target) or with a plain number) need no row.
# shellcheck disable=SC2086
plain=$(grep -hoE 'msgpayload::Post<WM_[A-Z0-9_]+>\([A-Za-z_][A-Za-z0-9_.()>-]*(, *[0-9]+)?\);' $sources | grep -oE 'WM_[A-Z0-9_]+' | sort -u)
missing=$(comm -23 <(echo "$missing") <(echo "$plain") | sed '/^$/d')
if [[ -n "$missing" ]]; then
  echo "messages posted with a heap payload but without a row in kPayloadRows: $(echo $missing)"
  status=1
fi

(( status == 0 )) && echo "${#rows[@]} window messages, each defined once; $(echo "$posted" | wc -l) posted with a heap payload, each in the payload table"
exit $status
