#!/bin/sh
# Installs what is needed, builds the launcher and runs it against the built-in demo server.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_BUILD_GUI=ON
cmake --build build -j"$(nproc)"
exec python3 tools/demo/run_demo.py --build build "$@"
