#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the window.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh build
# A build directory of its own: turning the tests off in build/release would
# stick in its cache and leave scripts/test.sh with no tests to run.
cmake --preset release -B build/run \
  -DTAVROLIN_BUILD_TESTS=OFF -DTAVROLIN_BUILD_BENCH=OFF >/dev/null
cmake --build build/run --target tavrolin
exec build/run/app/window/tavrolin "$@"
