#!/usr/bin/env bash
# Bootstraps the machine, builds the suite and starts the main client from the staging folder.
# On a desktop (DISPLAY or WAYLAND_DISPLAY set) the client shows its windows there; VEK_DISPLAY=headless
# keeps them in memory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VEK_BUILD_DIR:-$root/build}"

"$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$build" -G Ninja -DVEK_SANITIZE=OFF -DVEK_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${VEK_JOBS:-$(nproc)}"
exec "$build/stage/Vek" "$@"
