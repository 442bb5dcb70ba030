#!/usr/bin/env bash
# Screenshots for reviewers: starts a private X server (Xvfb, a free display chosen with
# -displayfd), runs the main client or a named scene on the GTK display and writes a PNG of each
# of its windows under build/screens/ (<scene>-<n>.png), and of them together (<scene>.png) when
# there are several.
#
#   scripts/screens.sh [kit|browser|web|client|<scene>] ...   (default: kit browser)
#   (other scenes of vek_scenes: the message frames, "loading", "warning", "score-error" (an
#   answer without a score, the longest message of its code), "confirm", ..., the
#   desktop's message boxes "message-box" and "question-box"; the
#   start-up window "startup", the main window "main" (with the Me page "me", the class page
#   "teacher", the period and grade chooser "identity"), the login pages "login", ..., and the
#   dialogs "resume", "disclaimer", "district", "me-info", "loading-score", "settings",
#   "engine-config", "upload-log", "update", "app-config", "about", "copyright", the translation
#   guide over an item window's start screen "trans-guide", "difficulty", "announcement", the
#   pop-ups "font-menu", "import-progress" (8 of 20 items in), "wrongbook-tip", "wrongbook-fixed",
#   "info-list", the paper check window "pprcheck", the sound test over the main window
#   "sound-test"; the exam voice test "voice-test", the mock test's headset test "headset-test"
#   (the UT look at the main window's rectangle), the dubbing
#   list "dub-list", the dubbing practice window's introduction "dub-intro" and practice page
#   "dub-practice", the introduction playing a real clip "dub-video" (its pictures in the player), the dubbing result window "dub-result" and the level tips "level-tips"; the follow-reading texts "follow-essay" (a prose
#   text mid-run with its score badge), "follow-dialogue" (a dialogue with its current row grown)
#   and the count-down "follow-countdown"; the practice page "follow-practice" (mid-text with the
#   score badge) and "follow-practice-record" (its first sentence recording); the study page
#   "follow-study" (whole-text view mid-play, a sentence marked, translations on),
#   "follow-study-each" (each-sentence view: a scored row and a row recording with its count-down)
#   and "follow-study-dialogue"; the follow tab's units "follow-tab", the unit list "follow-list" and
#   the result page "follow-result"; the grade-and-unit pages "ccpaper" (grade view), "ccpaper-unit"
#   (unit view) and "ccpaper-prac" (practice page with a scored answer); the listening item window
#   "listen-item" (the fixture's listening paper: the tree with node states and stars, the bottom
#   panel, the first item's page) and its read item's result view "listen-result", the same item
#   viewed as a mistake from the wrongbook "listen-mistake" (the tree folded, 订 正), the listening
#   tab "listen-tab" (the main window with a column's units), the study centre tab "study-center"
#   (the main window's home tab: the textbook's unit and modules, the mock-test and
#   special-training columns) and its book selector on the unit page "item-select", the study
#   information list window "study-info-list" and an article's window "study-info-item", the classroom
#   tab "listen-class-tab", the wrongbook tab "wrongbook-tab" (mistakes of both subjects, the
#   listening list's question pages by read type), the title bar's wrongbook count "wrongbook-count", the skill-advance page "skill-advance-tab"
#   (a column's lesson tiles), the classroom's lesson window "classroom" (its page list, a section
#   folded), a speaking task's result page "classroom-result" and blackboard "blackboard" (strokes
#   over a lesson, the pen pop-up open), a unit's paper
#   list "listen-list" (NEW only on the untouched paper of those the service marks new)
#   and a paper's section selector "listen-select"; the phonetic-symbol item window "symbol-item"
#   (a paper of three symbol items, the second current and waiting for its start) and its first
#   item's stored result "symbol-result", the symbol map "symbol-map" (two papers starred), a
#   complete paper's learning page "symbol-learn" and a paper's answer card "symbol-navi"; the
#   essay tab's list "essay-list" and the essay practice window writing "essay-prac", marking
#   "essay-prac-marking" and on its result page "essay-prac-result"; the read-write paper's
#   time-limit notice "limit-reached", a read-write homework's home page "write-home" and an
#   exam's part selection "write-select", the practice window on a question page "write-item"
#   and writing a composition "write-composition", the answer sheet "write-sheet", the report "write-report"; the word tab's list window
#   "word-list", the practice choice "word-sel", the practice settings "word-prac-setting", the
#   list's settings "word-setting", the word tip over the practice window "word-tip", and the
#   practice window on its recognition page "word-prac", a choice answered wrongly twice
#   "word-prac-choose", a spoken word's score "word-prac-speak", a spelling "word-prac-write", its
#   tip shown "word-prac-tip" and
#   the completion page "word-prac-complete", the word detail window "word-detail", the word
#   result window "word-result", the main window's word notebook tab "notebook"; the homework
#   home page of a handed-in test "homework-home", of
#   a holiday homework "homework-home-holiday" and of a wrong-question homework
#   "homework-home-wrongbook", of a word homework "homework-home-word", of an essay homework
#   "homework-home-essay", the pass-line notice "homework-fail", the feedback window
#   "homework-feedback" and the time-limit tip "limit-time-tip"; the study plan window's current
#   plan "study-plan", its history list "study-plan-history" and the teacher's remark "sp-remark";
#   the advert window "bannerly" over a loopback advert page, the launcher's splash "guide-splash", the
#   special-training window "zxxl-detail"; the updater's window offering a version "update-offer",
#   downloading "update-download" and after a failed download "update-error"; the demo school's
#   item page after a scored reading "demo-read-result" (the text in its words' colours), the
#   simulated oral test's scored 情景问答 and 信息获取 sections "demo-question-result" and
#   "demo-information-result" (the section's questions and its score as the exam
#   window shows a section of several questions: the answers in the student's own words have no
#   word scores), a scored passage of the simulated oral test "demo-passage-result" (its words in
#   their scores' colours), its scored topic talk "demo-topic-result" (the topic and its key
#   points, the talk's score), and its essay result page "demo-essay-result"
#   (the attempt's mark), the forecast page with a student's figures "demo-grow" and before any
#   finished mock test "demo-grow-none", the home page's class ranking after the student's mock
#   test "demo-rank" and before one "demo-rank-none")
#
# VEK_SCREENS_SIZE is the screen's size (default 1280x800; 1366x768 a laptop's, 1920x1080 a desktop's:
# windows stand inside it, the sound test "sound-test" as the menu opens it over the main window).
# VEK_BUILD_DIR picks the build folder (default build/); VEK_SCREENS_SETTLE the seconds to let
# the client's windows paint and pages load before the shot (default 3); VEK_SCENE_SETTLE the
# seconds a scene is shot after it reports its frame painted and its page loaded (default 1, 5
# for the main window's scenes, whose home page loads its data and web pages); VEK_SCENE_DROPDOWN
# names a combo box of the scene whose list opens a second into the scene (the list is one more
# window in the shots).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VEK_BUILD_DIR:-$root/build}"
out="$root/build/screens"
settle="${VEK_SCREENS_SETTLE:-3}"
scenes=("$@")
[ ${#scenes[@]} -eq 0 ] && scenes=(kit browser)

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screens.sh: $tool is missing (scripts/bootstrap.sh installs it)" >&2; exit 1; }
done
needs=(vek_scenes plat_gtk plat_webkit)
for s in "${scenes[@]}"; do [ "$s" = client ] && needs+=(Vek); done
cmake --build "$build" --target "${needs[@]}" >/dev/null
mkdir -p "$out"

# The server writes its display number to the descriptor once it accepts clients.
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${VEK_SCREENS_SIZE:-1280x800}x24" -nolisten tcp -br 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 number <"$fifo" || { echo "screens.sh: Xvfb did not start" >&2; kill "$xvfb" 2>/dev/null; exit 1; }
rm -f "$fifo"
export DISPLAY=":$number" VEK_DISPLAY=gtk GDK_BACKEND=x11
unset WAYLAND_DISPLAY
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  [ -n "${pageserver:-}" ] && kill "$pageserver" 2>/dev/null
  [ -n "${pages:-}" ] && rm -rf "$pages"
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

# The demo school's pages as the client's windows show them (scenes "demo-read-result",
# "demo-question-result", "demo-information-result", "demo-essay-result"): its files served on loopback, the page in the
# client's browser control with the script the item window runs once an answer is scored.
pages=""
pageserver=""
serve_demo_pages() {
  [ -n "$pageserver" ] && return
  [ -f "$build/demo/school.json" ] || cmake --build "$build" --target demo_school >/dev/null
  pages="$(mktemp -d)"
  python3 - "$build/demo" "$pages" <<'PY'
import json, os, sys, zipfile
demo, pages = sys.argv[1], sys.argv[2]
# The common package's pages, as the school zips them.
served = json.load(open(os.path.join(demo, "school.json")))["files"]
for u, f in served.items():
    if u.startswith("/files/common-pages/") and u[20:] in ("pc-listen.html", "pc-v5-grow.html", "pc-index-forecast-rank.html"):
        open(os.path.join(pages, u[20:]), "wb").write(open(os.path.join(demo, f), "rb").read())
os.makedirs(os.path.join(pages, "zw"), exist_ok=True)
open(os.path.join(pages, "zw/pc-result.html"), "wb").write(open(os.path.join(demo, "zw/pc-result.html"), "rb").read())
# The service's mark of the attempt, as the demo service answers it: the point (orange, from 60 %),
# the text as written and its misspelt words (marked on the page).
open(os.path.join(pages, "zw/result"), "w").write(
    '{"code":0,"point":72,"total":100,"text":"<P>My best freind is Tom.</P><P>We play footbal after school.</P>",'
    '"misspelt":["freind","footbal"]}')
PY
  python3 -c 'import http.server, functools, sys
h = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
h.log_message = lambda *a: None
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), h)
print(s.server_address[1], flush=True)
s.serve_forever()' "$pages" >"$pages/port" 2>/dev/null &
  pageserver=$!
  for _ in $(seq 1 50); do [ -s "$pages/port" ] && break; sleep 0.1; done
}
# A word of the item page's scored answer: word, spellings, sounds, score in percent, 100.
word() { printf "'%s\\u0001\\u0001\\u0001\\u0001\\u0001%s\\u0001100\\u0001'" "$1" "$2"; }
# A page of the common package showing the service's figures of the student (page, the script it
# asks the service for, the service's answer). The client opens the page from its own folder: a
# file page asking the service.
figures_page() {
  sed "s|{{base}}|http://127.0.0.1:$port|g" "$pages/$1" >"$pages/figures-$1"
  mkdir -p "$pages/point-service/account"
  printf '%s\n' "$3" >"$pages/point-service/account/$2"
  VEK_SCENE_URL="file://$pages/figures-$1?token=demo-token-1&account_id=1"
  VEK_SCENE_SCRIPT=""
}
demo_scene() {
  serve_demo_pages
  local port
  port="$(cat "$pages/port")"
  case "$1" in
    demo-read-result)
      VEK_SCENE_URL="http://127.0.0.1:$port/pc-listen.html"
      VEK_SCENE_SCRIPT="setData('{\"title\":\"朗读短文\",\"prompt\":\"请朗读屏幕上的句子。\",\"content\":\"We often read English books after school.\"}');showPhrase_2($(word We 96),$(word often 88),$(word read 64),$(word English 91),$(word books 47),$(word after 83),$(word school. 90));showScore(100, 80, 1);showScoreDetail(82, 76, 95)" ;;
    demo-question-result)
      VEK_SCENE_URL="http://127.0.0.1:$port/pc-listen.html"
      VEK_SCENE_SCRIPT="setData('{\"title\":\"中考听说模拟考试（一）\",\"prompt\":\"根据情景, 用英语回答。\",\"content\":\"How do you usually go to school?\",\"questions\":\"How do you usually go to school?\\\\nWhat is your favourite subject?\",\"section_full\":\"10\"}');showScore( 10.00, 9.70, 1)" ;;
    demo-information-result)
      VEK_SCENE_URL="http://127.0.0.1:$port/pc-listen.html"
      VEK_SCENE_SCRIPT="setData('{\"title\":\"中考听说模拟考试（一）\",\"prompt\":\"听对话, 然后回答问题。\",\"content\":\"Where and when will they meet?\",\"questions\":\"Where and when will they meet?\\\\nWhere is Tom going, and who with?\",\"section_full\":\"10\"}');showScore( 10.00, 9.00, 1)" ;;
    demo-passage-result)
      VEK_SCENE_URL="http://127.0.0.1:$port/pc-listen.html"
      VEK_SCENE_SCRIPT="setData('{\"title\":\"中考听说模拟考试（一）\",\"prompt\":\"请朗读屏幕上的短文。\",\"content\":\"Last Sunday my family went to the park. The sun was warm and the flowers were beautiful. We had a picnic under a big tree and played games together.\"}');showEssay_2($(word Last 92),$(word Sunday 88),$(word my 95),$(word family 90),$(word went 84),$(word to 93),$(word the 96),$(word park. 81),$(word The 94),$(word sun 90),$(word was 92),$(word warm 55),$(word and 95),$(word the 93),$(word flowers 72),$(word were 88),$(word beautiful. 63),$(word We 97),$(word had 91),$(word a 95),$(word picnic 48),$(word under 86),$(word a 94),$(word big 90),$(word tree 89),$(word and 93),$(word played 77),$(word games 85),$(word together. 70));showScore(100, 86, 1);showScoreDetail(85, 82, 100)" ;;
    demo-topic-result)
      VEK_SCENE_URL="http://127.0.0.1:$port/pc-listen.html"
      VEK_SCENE_SCRIPT="setData('{\"title\":\"中考听说模拟考试（一）\",\"prompt\":\"根据提示, 就话题说一段话。\",\"content\":\"My Weekend. Talk about: where you went last weekend, who you went with, and what you did there.\"}');showScore( 5.00, 4.25, 1)" ;;
    demo-essay-result)
      VEK_SCENE_URL="http://127.0.0.1:$port/zw/pc-result.html?seq_id=demo-essay-1"
      VEK_SCENE_SCRIPT="" ;;
    demo-grow|demo-grow-none)
      # The forecast page with the service's figures of the student: after two mock tests and a
      # special training, or before any mock test.
      if [ "$1" = demo-grow ]; then
        figures_page pc-v5-grow.html grow.js 'showGrow({"finished":2,"score":89.4,"columns":[{"name":"模拟考试","rate":89.4},{"name":"专项训练","rate":72}]});'
      else
        figures_page pc-v5-grow.html grow.js 'showGrow({"finished":0,"score":null,"columns":[]});'
      fi ;;
    demo-rank|demo-rank-none)
      # The home page's class ranking with the service's answer: after the student's mock test of
      # 31.3 points, or before any (the seeded figures).
      if [ "$1" = demo-rank ]; then
        figures_page pc-index-forecast-rank.html rank.js 'showRank({"total_point":35,"students":[{"place":1,"name":"王一凡","point":31.5,"own":false},{"place":2,"name":"李小明","point":31.3,"own":true},{"place":3,"name":"陈思雨","point":29,"own":false},{"place":4,"name":"张小红","point":26.5,"own":false},{"place":5,"name":"赵磊","point":24,"own":false}],"own":{"place":2,"point":31.3}});'
      else
        figures_page pc-index-forecast-rank.html rank.js 'showRank({"total_point":35,"students":[{"place":1,"name":"王一凡","point":31.5,"own":false},{"place":2,"name":"陈思雨","point":29,"own":false},{"place":3,"name":"李小明","point":28.5,"own":true},{"place":4,"name":"张小红","point":26.5,"own":false},{"place":5,"name":"赵磊","point":24,"own":false}],"own":{"place":3,"point":28.5}});'
      fi ;;
  esac
  VEK_SCENE_URL="$VEK_SCENE_URL" VEK_SCENE_SCRIPT="$VEK_SCENE_SCRIPT" "$build/tests/vek_scenes" web >"$report" 2>/dev/null &
}

report="$(mktemp)"
for scene in "${scenes[@]}"; do
  case "$scene" in
    client) "$build/stage/Vek" >/dev/null 2>&1 & ;;
    demo-read-result | demo-question-result | demo-information-result | demo-passage-result | demo-topic-result | demo-essay-result | demo-grow | demo-grow-none | demo-rank | demo-rank-none)
      demo_scene "$scene" ;;
    *) "$build/tests/vek_scenes" "$scene" >"$report" 2>/dev/null & ;;
  esac
  app=$!
  # Waits for the program's first visible window, then lets it paint and load.
  if ! ids="$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" 2>/dev/null)"; then
    echo "screens.sh: $scene showed no window" >&2
  else
    if [ "$scene" = client ]; then
      sleep "$settle"
    else
      want=painted
      { [ "$scene" = browser ] || [ "$scene" = web ] || [ "$scene" = bannerly ] || [ "${scene#demo-}" != "$scene" ]; } && want=loaded
      for _ in $(seq 1 300); do grep -q "^$want " "$report" && break; sleep 0.1; done
      # The main window's scenes load the home page's data and web pages first.
      pause=1
      case "$scene" in main|me|teacher|listen-tab|listen-class-tab|study-center|item-select|study-info-list|study-info-item|wrongbook-tab|wrongbook-count|skill-advance-tab|notebook) pause=5 ;; listen-result|listen-mistake) pause=2 ;; esac
      sleep "${VEK_SCENE_SETTLE:-$pause}"
    fi
    ids="$(xdotool search --onlyvisible --pid "$app" 2>/dev/null || true)"
    n=0
    for id in $ids; do
      n=$((n + 1))
      file="$out/$scene-$n.png"
      import -window "$id" "$file" && echo "$file"
    done
    # Several windows (a frame over its parent): also the screen as people see them together, the
    # part that holds them all (a window's own shot leaves what covers it black).
    if [ "$n" -gt 1 ]; then
      box="$(for id in $ids; do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        echo "$X $Y $((X + WIDTH)) $((Y + HEIGHT))"
      done | awk 'NR == 1 { l = $1; t = $2; r = $3; b = $4 }
                  { if ($1 < l) l = $1; if ($2 < t) t = $2; if ($3 > r) r = $3; if ($4 > b) b = $4 }
                  END { printf "%dx%d+%d+%d", r - l, b - t, l, t }')"
      file="$out/$scene.png"
      import -window root -crop "$box" +repage "$file" && echo "$file"
    fi
  fi
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
done
rm -f "$report"
