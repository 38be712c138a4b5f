#!/usr/bin/env bash
# Builds Quorvane, installs the VST3 and LV2 bundles for the current user
# (~/.vst3, ~/.lv2) and starts the Standalone app.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target Quorvane_All

artefacts=build/Quorvane_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Quorvane.vst3" "$HOME/.lv2/Quorvane.lv2"
cp -R "$artefacts/VST3/Quorvane.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Quorvane.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Quorvane.vst3 and $HOME/.lv2/Quorvane.lv2"

exec "$artefacts/Standalone/Quorvane"
