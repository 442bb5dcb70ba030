#!/bin/sh
# Makes the real-speech set's feature tables again through the chains of a built tree and refits
# the models they feed, into the source tree, with the committed recipes:
#   data/engine/fit/tables/real_speech.tsv   the real set (scorefit_realset) through scorefit_real_table
#   data/engine/fit/tables/voice_speech.tsv  the voice set (scorefit_realset --voices) the same way
#   rej_svm                                  scorefit --target real_nonsense, manifest "[real off-topic]"
#   rej_svm_word                             scorefit --target real_word_nonsense, manifest "[real word off-topic]"
#   the read-aloud score models              scorefit --target real_score, manifest "[real score]"
#   the off-topic threshold's figures        scorefit --target svm_threshold, manifest "[svm threshold]"
#   the syllable-error check's resources     scorefit_detect_road_full_test, manifest "[detect]"
#   the espeak-ng sets' tables               the full forms of their road tests (read_sentence.tsv,
#                                            read_word.tsv, read_chapter.tsv, free_reading.tsv,
#                                            keyword_hits.tsv), which score with the models above
# The tables keep the off-topic models' decision values, so when the refit gives another rej_svm or
# rej_svm_word it is staged and both tables are made once more with it before the score models are
# fitted.
# Run it after any change to the read_sentence or read_word chains; then commit the tables, the
# package's models (data/engine/data/en) and the manifest, and run the full form
# (ctest -L slow -R scorefit_realset_road_full), which checks them byte for byte.
#
#   tools/scorefit/refit_real.sh [--fits-only] [BUILD_DIR [SHARDS]]
#
# --fits-only takes the committed tables as they are (made by an earlier run) and only refits.
# BUILD_DIR is the tree the tests run in (default build-test: the one the full form checks with,
# since a table is the bytes of one build's chains); SHARDS scorefit_real_table processes run side
# by side (default 4; each keeps about one core busy). The recordings stay outside the clone
# ($XDG_CACHE_HOME or ~/.cache: vek-realset, vek-voiceset); the work files go to BUILD_DIR/refit-real.
# A refit whose held-out rho falls by more than the fitter's margin is refused (exit 3): the
# committed score models then stay, and the script says so.
set -eu

fits_only=0
if [ "${1:-}" = --fits-only ]; then
  fits_only=1
  shift
fi
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$src/build-test}" && pwd)
shards=${2:-4}
cache=${XDG_CACHE_HOME:-$HOME/.cache}
realset=$cache/vek-realset
voiceset=$cache/vek-voiceset
work=$build/refit-real
tables=$src/data/engine/fit/tables
package=$src/data/engine/data/en
manifest=$src/data/engine/fit/manifest.txt
scorefit=$build/tools/scorefit/scorefit
table_program=$build/tests/scorefit_real_table

say() { echo "refit_real: $*"; }

# The package's staged copy (the engine home the table maker and the tests start from).
stage() { cmake --build "$build" --target engine_default_packages > "$work/stage.log" 2>&1 || { cat "$work/stage.log"; exit 1; }; }

# table SET OUT: every answer of the set in SHARDS processes, merged in index order.
table() {
  rm -f "$work"/shard.*
  k=0
  pids=
  while [ "$k" -lt "$shards" ]; do
    "$table_program" --set "$1" --part all --out "$work/shard.$k.tsv" --shard "$k/$shards" > "$work/shard.$k.log" 2>&1 &
    pids="$pids $!"
    k=$((k + 1))
  done
  failed=0
  for p in $pids; do wait "$p" || failed=1; done
  if [ "$failed" -ne 0 ]; then
    cat "$work"/shard.*.log
    exit 1
  fi
  k=0
  parts=
  while [ "$k" -lt "$shards" ]; do parts="$parts $work/shard.$k.tsv"; k=$((k + 1)); done
  # shellcheck disable=SC2086
  "$table_program" --merge $parts --out "$2"
}

tables_again() {
  say "the real set's table ($(date -u +%T))"
  table "$realset" "$tables/real_speech.tsv"
  say "the voice set's table ($(date -u +%T))"
  table "$voiceset" "$tables/voice_speech.tsv"
}

# put_section NAME FILE: the manifest's section NAME replaced by FILE's (which starts with "[NAME]").
put_section() {
  awk -v name="[$1]" -v file="$2" '
    BEGIN { while ((getline line < file) > 0) repl = repl line "\n" }
    $0 == name { printf "%s", repl; skip = 1; next }
    skip && /^\[/ { skip = 0; print ""; }
    !skip { print }
  ' "$manifest" | cat -s > "$work/manifest.txt"
  grep -qxF "[$1]" "$work/manifest.txt" || { say "no section [$1] in $manifest"; exit 1; }
  cp "$work/manifest.txt" "$manifest"
}

# The detect fit: its full form makes its set's table through the chains and fits the resources
# (its table is not committed); they and its section are copied in, and the full form run again
# must pass (so a held-out figure below its pins stops here).
detect() {
  (cd "$build" && ctest -R '^scorefit_detect_road_full_test$' > "$work/detect.log" 2>&1) && return 0
  for f in syll_threshold phone_threshold syll_error_list; do cp "$build/scorefit-detect-40/$f.txt" "$package/"; done
  put_section detect "$build/scorefit-detect-40/manifest_section.txt"
  stage
  (cd "$build" && ctest -R '^scorefit_detect_road_full_test$' --output-on-failure > "$work/detect2.log" 2>&1) ||
    { cat "$work/detect2.log"; say "the detect fit's full form fails with its own refit"; exit 1; }
}

# The espeak-ng sets' full forms: each says "copy FILE" for a table or a manifest section that is
# not what it made; the tables and the sections (a table's own beside it) are copied in, and the
# full forms run again must pass.
k_espeak_full='^(scorefit_road_full_test|scorefit_word_road_full_test|scorefit_chapter_road_full_test|scorefit_free_road_full_test|scorefit_keyword_road_full_test)$'
put_section_file() {
  name=$(sed -n '1s/^\[\(.*\)\]$/\1/p' "$1")
  [ -n "$name" ] && grep -qxF "[$name]" "$manifest" && put_section "$name" "$1"
  return 0
}
espeak_tables() {
  (cd "$build" && ctest -j3 -R "$k_espeak_full" --output-on-failure > "$work/espeak.log" 2>&1) && return 0
  for f in $(sed -n 's/.*copy \(\/[^ ]*\)$/\1/p' "$work/espeak.log" | sort -u); do
    case $f in
      */words.tsv) cp "$f" "$tables/read_word.tsv" ;;
      */rej_features.tsv) cp "$f" "$tables/keyword_hits.tsv" ;;
      *.tsv)
        cp "$f" "$tables/$(basename "$f")"
        [ -f "$(dirname "$f")/manifest_section.txt" ] && put_section_file "$(dirname "$f")/manifest_section.txt" ;;
      */manifest_section.txt) put_section_file "$f" ;;
    esac
    case $f in
      */words.tsv | */rej_features.tsv) put_section_file "$(dirname "$f")/manifest_section.txt" ;;
    esac
  done
  (cd "$build" && ctest -j3 -R "$k_espeak_full" --output-on-failure > "$work/espeak2.log" 2>&1) ||
    { grep -B2 -A6 "Failure" "$work/espeak2.log"; say "an espeak-ng set's full form fails after its copy"; exit 1; }
}

# copy_models DIR: the fitted files of DIR (all but its manifest section) into the package.
copy_models() {
  for f in "$1"/*.txt; do
    [ "$(basename "$f")" = manifest_section.txt ] || cp "$f" "$package/"
  done
}

started=$(date +%s)
mkdir -p "$work"
say "building ($(date -u +%T))"
cmake --build "$build" --target scorefit_realset scorefit_real_table scorefit scorefit_detect_road_test scorefit_road_test \
  scorefit_word_road_test scorefit_chapter_road_test scorefit_free_road_test scorefit_keyword_road_test engine_default_packages \
  > "$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log"; exit 1; }
if [ "$fits_only" -eq 0 ]; then
  "$build/tools/scorefit/scorefit_realset" --out "$realset" > "$work/realset.log"
  "$build/tools/scorefit/scorefit_realset" --voices --out "$voiceset" > "$work/voiceset.log"
  tables_again
fi

say "the off-topic models ($(date -u +%T))"
# Each model's features are its committed section's.
section_features() {
  f=$(sed -n "/^\\[$1\\]\$/,/^\$/s/^features = //p" "$manifest")
  [ -n "$f" ] || { say "no features in the manifest's [$1]"; exit 1; }
  echo "$f"
}
features=$(section_features "real off-topic")
word_features=$(section_features "real word off-topic")
# offtopic_fits DIR: both models into DIR (rej_svm beside the voice set's sentences, rej_svm_word on
# the real set's words alone).
offtopic_fits() {
  rm -rf "$1" && mkdir -p "$1/sentence" "$1/word"
  "$scorefit" --target real_nonsense --features "$features" --table "$tables/real_speech.tsv" \
    --voices "$tables/voice_speech.tsv" --out "$1/sentence" > "$1/sentence.log"
  "$scorefit" --target real_word_nonsense --features "$word_features" --table "$tables/real_speech.tsv" \
    --out "$1/word" > "$1/word.log"
}
offtopic_fits "$work/offtopic"
put_section "real off-topic" "$work/offtopic/sentence/manifest_section.txt"
put_section "real word off-topic" "$work/offtopic/word/manifest_section.txt"
if ! cmp -s "$work/offtopic/sentence/rej_svm.txt" "$package/rej_svm.txt" ||
  ! cmp -s "$work/offtopic/word/rej_svm_word.txt" "$package/rej_svm_word.txt"; then
  say "an off-topic model moved: staged, the tables made once more with it"
  cp "$work/offtopic/sentence/rej_svm.txt" "$work/offtopic/word/rej_svm_word.txt" "$package/"
  stage
  tables_again
  offtopic_fits "$work/offtopic2"
  cmp -s "$work/offtopic2/sentence/rej_svm.txt" "$package/rej_svm.txt" || { say "rej_svm moved again on its own table"; exit 1; }
  cmp -s "$work/offtopic2/word/rej_svm_word.txt" "$package/rej_svm_word.txt" ||
    { say "rej_svm_word moved again on its own table"; exit 1; }
  put_section "real off-topic" "$work/offtopic2/sentence/manifest_section.txt"
  put_section "real word off-topic" "$work/offtopic2/word/manifest_section.txt"
fi

say "the score models ($(date -u +%T))"
rm -rf "$work/score" && mkdir -p "$work/score"
set +e
"$scorefit" --target real_score --table "$tables/real_speech.tsv" --voices "$tables/voice_speech.tsv" --fit-voices \
  --word-fits --manifest "$manifest" --out "$work/score" > "$work/score.log" 2>&1
rc=$?
set -e
if [ "$rc" -eq 0 ]; then
  copy_models "$work/score"
  put_section "real score" "$work/score/manifest_section.txt"
else
  cat "$work/score.log"
  say "the score models were not refitted (exit $rc): the committed ones stay"
fi

say "the off-topic threshold ($(date -u +%T))"
rm -rf "$work/threshold" && mkdir -p "$work/threshold"
# The fitted threshold is recorded beside the committed one the chains run with (exceptcheck.cfu):
# refused (exit 3), the fitter writes the section of the committed one.
set +e
"$scorefit" --target svm_threshold --table "$tables/real_speech.tsv" --manifest "$manifest" \
  --out "$work/threshold" > "$work/threshold.log" 2>&1
threshold_rc=$?
set -e
case $threshold_rc in
  0) say "the fitted off-topic threshold is no worse held out than the committed one: set it in" \
       "data/engine/cfg/exceptcheck.cfu and take $work/threshold/manifest_section.txt by hand"; exit 1 ;;
  3) put_section "svm threshold" "$work/threshold/manifest_section.txt" ;;
  *) cat "$work/threshold.log"; exit 1 ;;
esac
stage

say "the detect fit ($(date -u +%T))"
detect

say "the espeak-ng sets' tables ($(date -u +%T))"
espeak_tables

say "done in $(( $(date +%s) - started )) s; fitter's figures in $work/*.log"
[ "$rc" -eq 0 ] || exit "$rc"
