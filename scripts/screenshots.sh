#!/usr/bin/env bash
# Builds the windowed program and its Qt tests and runs them so that every test saves PNG
# pictures of the windows it drives into a folder, for people to look at:
#
#     scripts/screenshots.sh [folder]      (default: build-screenshots/pictures)
#
# The pictures are never compared with anything; without this script the tests only check that
# each grab shows something. The file and folder pickers are the real Qt dialogs: the test that
# pictures them puts them back in place of the recording seam, grabs each once it has listed its
# folder, and cancels it.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
folder=${1:-build-screenshots/pictures}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)

cmake -S . -B build-screenshots -DCMAKE_BUILD_TYPE=Debug -DMIRSAND_BUILD_UI=ON \
    -DMIRSAND_BUILD_BENCH=OFF >/dev/null
# Only the windowed program and the Qt test programs (the folders under tests/ui but
# tests/ui/model; tests/ui/view builds test_ui_view), helpers included.
targets=(Mirsand)
for area in tests/ui/*/; do
    if [ "$(basename "$area")" != model ]; then
        targets+=("test_ui_$(basename "$area")")
    fi
done
cmake --build build-screenshots -j "${JOBS:-$(nproc)}" --target "${targets[@]}"
MIRSAND_SCREENSHOTS="$folder" ctest --test-dir build-screenshots -L '^ui$' \
    -j "${JOBS:-$(nproc)}" --output-on-failure
echo "screenshots: $(find "$folder" -name '*.png' | wc -l) pictures in $folder"
