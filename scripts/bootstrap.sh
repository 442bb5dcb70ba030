#!/usr/bin/env bash
# Installs every Debian package and PyPI package that the build and the tests need, then fetches
# the engine's pretrained speech and sentence-meaning models into the model hub's standard cache. Idempotent and quiet:
# packages already present are skipped (apt-get update runs only when something is missing), and
# a model already in the cache is not asked for again.
#
# The PyPI packages (scripts/pypi.txt) go into the machine's python3 through its pip. The models
# (scripts/fetch_model.py, the hub's own client) are fetched with the environment's HF_HUB_*
# settings; a failed fetch is a warning, not a failure: without the speech model the engine scores on
# its acoustic model alone, free answers without the meaning model, and each says which command
# fetches it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt" | awk '{print $1}')

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${#missing[@]} package(s): ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# PyPI: only the requirements this python3 does not satisfy.
python=python3
pypi_ok=1
if ! pypi_missing="$("$python" "$here/pypi_missing.py" "$here/pypi.txt" 2>/dev/null)"; then
  echo "bootstrap: warning: $python has no pip; the PyPI packages of scripts/pypi.txt are not installed" >&2
  pypi_ok=0
elif [ -n "$pypi_missing" ]; then
  mapfile -t reqs <<<"$pypi_missing"
  echo "bootstrap: installing ${#reqs[@]} PyPI package(s): ${reqs[*]}"
  if ! "$python" -m pip install -q --disable-pip-version-check "${reqs[@]}"; then
    echo "bootstrap: warning: pip could not install ${reqs[*]}" >&2
    pypi_ok=0
  fi
fi

# The engine's speech model, into the hub's cache.
if [ "$pypi_ok" = 1 ]; then
  if ! snapshot="$("$python" "$here/fetch_model.py" --quiet)"; then
    echo "bootstrap: warning: the speech model was not fetched; the engine scores without it" \
         "(to fetch it later: python3 scripts/fetch_model.py)" >&2
  elif [ -n "${VEK_BOOTSTRAP_VERBOSE:-}" ]; then
    echo "bootstrap: speech model in $snapshot"
  fi
  # The sentence-meaning model of the free answers' features.
  if ! snapshot="$("$python" "$here/fetch_model.py" --kind sentence --quiet)"; then
    echo "bootstrap: warning: the sentence-meaning model was not fetched; free answers are scored without it" \
         "(to fetch it later: python3 scripts/fetch_model.py --kind sentence)" >&2
  elif [ -n "${VEK_BOOTSTRAP_VERBOSE:-}" ]; then
    echo "bootstrap: sentence-meaning model in $snapshot"
  fi
else
  echo "bootstrap: warning: the speech model was not fetched (no hub client); the engine scores without it" >&2
  echo "bootstrap: warning: the sentence-meaning model was not fetched (no hub client); free answers are scored without it" >&2
fi
