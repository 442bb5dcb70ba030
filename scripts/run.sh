#!/usr/bin/env bash
# Bootstraps the machine, builds the suite and starts the main client from the staging folder
# against the demo school: a local service (FakeService --demo, on a free loopback port) serving
# two students, their class, homework and a catalogue of papers, so that a student signs in and
# takes a mock oral test out of the box.
#
#   scripts/run.sh                  the demo: the demo school's service, then Vek on it
#   scripts/run.sh --fresh          the demo, its students starting over
#   scripts/run.sh --service URL    Vek on the service at URL (no demo)
#
# The demo school keeps what each student does (homework, answers and scores, wrongbook, words and
# new words, prediction, dubbing) in a file per student under build/demo/state/, read again at the
# next run; --fresh removes those files first.
# Only the staged installation's service settings (build/stage/config/apprt.cfg) point at the
# service, for as long as Vek runs (a sign-out and sign-in again included: the client restarts
# itself then); the demo service stops when the last client of the run exits. On a desktop (DISPLAY
# or WAYLAND_DISPLAY set) the client shows its windows there; VEK_DISPLAY=headless keeps them in
# memory. Without a capture device (or with VEK_DEMO_MIC=FILE) the demo microphone plays, in place
# of the student, a spoken reading of each item's own text, whatever the order the items are taken
# in (build/demo/mic/demo.list); VEK_DEMO_MIC_MODE=wrong plays misreadings instead
# (demo-wrong.list). A list of your own mixes them: one "KEY = FILE" line per item (see
# platform/winmm/fake_device.h), KEY the start of the recording's file name as demo.list has it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VEK_BUILD_DIR:-$root/build}"

usage() {
  echo "usage: scripts/run.sh [--fresh | --service URL]" >&2
  exit 2
}
service=""
fresh=0
while [ $# -gt 0 ]; do
  case "$1" in
    --fresh)
      fresh=1
      shift
      ;;
    --service)
      [ $# -ge 2 ] || usage
      service="$2"
      shift 2
      ;;
    -h | --help) usage ;;
    *) usage ;;
  esac
done
if [ -n "$service" ] && [ "$fresh" = 1 ]; then
  echo "run.sh: --fresh starts the demo's students over; it goes without --service" >&2
  exit 2
fi
# The address goes into a JSON settings file: only a plain http(s) address is taken.
if [ -n "$service" ] && ! [[ "$service" =~ ^https?://[A-Za-z0-9._~:/?#@!\$\&\'()*+,\;=%-]+$ ]]; then
  echo "run.sh: --service takes an http:// or https:// address, not '$service'" >&2
  exit 2
fi

phase() { echo "== run.sh: $*"; }

phase "bootstrap (scripts/bootstrap.sh installs the missing Debian packages)"
"$root/scripts/bootstrap.sh"

phase "build into $build (the first build takes a while)"
cmake -S "$root" -B "$build" -G Ninja -DVEK_SANITIZE=OFF -DVEK_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${VEK_JOBS:-$(nproc)}"

settings="$build/stage/config/apprt.cfg"
saved=""
# The telemetry relay's upload settings (the demo points them at the demo service's statistics
# endpoint), restored the same way.
tlm_settings="$build/stage/config/tlm.ini"
tlm_saved=""
tlm_written=0
service_pid=""
service_in=""
restore() {
  # The staged installation's settings as they were before this run.
  if [ -n "$saved" ] && [ -f "$saved" ]; then
    mv -f "$saved" "$settings"
  elif [ -z "$saved" ]; then
    rm -f "$settings"
  fi
  if [ -n "$tlm_saved" ] && [ -f "$tlm_saved" ]; then
    mv -f "$tlm_saved" "$tlm_settings"
  elif [ "$tlm_written" = 1 ]; then
    rm -f "$tlm_settings"
  fi
  # The service ends when its stdin closes.
  if [ -n "$service_in" ]; then exec {service_in}>&-; fi
  if [ -n "$service_pid" ]; then
    wait "$service_pid" 2>/dev/null || true
  fi
}
keep_settings() {
  mkdir -p "$(dirname "$settings")"
  if [ -f "$settings" ]; then
    saved="$(mktemp "$build/stage/config/.apprt.cfg.XXXXXX")"
    cp -p "$settings" "$saved"
  fi
  if [ -f "$tlm_settings" ]; then
    tlm_saved="$(mktemp "$build/stage/config/.tlm.ini.XXXXXX")"
    cp -p "$tlm_settings" "$tlm_saved"
  fi
  trap restore EXIT
  trap 'exit 130' INT TERM
}

if [ -n "$service" ]; then
  phase "service: $service (no demo)"
  keep_settings
  printf '{"servername":"%s"}\n' "$service" >"$settings"
else
  phase "demo data into $build/demo (made again only when its inputs change)"
  cmake --build "$build" --target demo_school FakeService -j "${VEK_JOBS:-$(nproc)}"

  phase "service: FakeService --demo on loopback"
  keep_settings
  log="$build/demo/service.log"
  out="$build/demo/service.out"
  : >"$log"
  : >"$out"
  # Its stdin is a pipe this script holds open: the service ends when the script does, however it
  # ends. Its addresses and accounts come on stdout.
  fifo="$(mktemp -u "${TMPDIR:-/tmp}/vek-run-XXXXXX")"
  mkfifo -m 600 "$fifo"
  # What the students do is kept under build/demo/state/ (--fresh: they start over).
  state_args=(--state "$build/demo/state")
  if [ "$fresh" = 1 ]; then
    state_args+=(--fresh)
    echo "   the demo's students start over (--fresh)"
  else
    echo "   the students' progress is kept in $build/demo/state (scripts/run.sh --fresh starts over)"
  fi
  "$build/tests/FakeService" --demo "$build/demo" "${state_args[@]}" --log "$log" <"$fifo" >"$out" &
  service_pid=$!
  exec {service_in}>"$fifo"
  rm -f "$fifo"
  for _ in $(seq 1 300); do
    grep -q '^student ' "$out" && break
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.1
  done
  base="$(sed -n 's/^base //p' "$out")"
  policy="$(sed -n 's/^policy //p' "$out")"
  accounts=()
  while read -r _ phone password; do accounts+=("$phone / $password"); done < <(grep '^student ' "$out")
  if [ -z "$base" ] || [ -z "$policy" ] || ! grep -q '^settings ' "$out"; then
    echo "run.sh: the demo service did not start (see above)" >&2
    exit 1
  fi
  # The service, its object store and the school's own content and log hosts (all loopback).
  sed -n 's/^settings //p' "$out" >"$settings"
  stats="$(sed -n 's/^stats //p' "$out")"
  if [ -n "$stats" ]; then
    tlm_written=1
    printf '[Upload]\nEndpoint=%s\n' "$stats" >"$tlm_settings"
    echo "   telemetry (the relay TLM) goes to the demo service's statistics endpoint $stats/scs"
  fi
  echo "   demo service at $base (requests logged to $log)"
  scoring="$(sed -n 's/^scoring //p' "$out")"
  if [ -n "$scoring" ]; then
    echo "   answers scored by the suite's engine on the demo's stream-scoring server (port $scoring)"
  else
    echo "   the demo service scores no answers (see above); choose the local engine in the menu" >&2
  fi
  for account in "${accounts[@]}"; do echo "   demo student (phone / password): $account"; done

  # No capture device: the demo microphone reads each item's own text (the recording's file
  # name picks the reading), a right reading or, with VEK_DEMO_MIC_MODE=wrong, a misreading.
  if [ -z "${VEK_DEMO_MIC:-}" ] && ! grep -qs 'capture' /proc/asound/pcm; then
    case "${VEK_DEMO_MIC_MODE:-right}" in
      right) export VEK_DEMO_MIC="$build/demo/mic/demo.list" ;;
      wrong) export VEK_DEMO_MIC="$build/demo/mic/demo-wrong.list" ;;
      *)
        echo "run.sh: VEK_DEMO_MIC_MODE is right or wrong, not '$VEK_DEMO_MIC_MODE'" >&2
        exit 2
        ;;
    esac
    echo "   no capture device: the demo microphone plays $VEK_DEMO_MIC"
  fi
fi

phase "client: $build/stage/Vek"
# The client runs in a process group of its own, which the client it starts when the student
# signs out and in again ("relogin") shares: the run lasts while a client of that group runs, so
# the demo service and the settings outlive a sign-out. An interrupted run ends the group.
set -m
"$build/stage/Vek" &
client=$!
set +m
trap 'kill -TERM -- "-$client" 2>/dev/null; exit 130' INT TERM
status=0
wait "$client" || status=$?
while pgrep -g "$client" -x Vek >/dev/null; do sleep 0.5; done
exit "$status"
