#!/bin/sh
# Installs what is needed, builds everything and runs every test.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_BUILD_GUI=ON -DZORV_BUILD_TESTS=ON
cmake --build "$BUILD" -j"$(nproc)"
# Web views need this when run as root (test environment only); the GUI tests draw offscreen.
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=offscreen
cd "$BUILD"
ctest --output-on-failure --timeout 600
