#!/usr/bin/env bash
# Builds Quorvane with its tests and runs the whole suite under a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
cd build
# -noreset: the window-manager atoms the test processes intern must outlive each process;
# a server that resets whenever its last client leaves forgets them between two tests.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$(nproc)"
