#!/bin/sh
# Takes the pictures of the explorer that the READMEs show: the explorer
# tests that take them run under Xvfb and write bitmaps into build/pictures,
# which become kit/pictures/*.png. Each picture must have more than a few
# colours (a blank one has one). Beside explorer.png and error.png, the
# texts their window showed (kit/pictures/<name>.txt).
set -u
pictures="$TQ_ROOT/build/pictures"
rm -rf "$pictures" && mkdir -p "$pictures"
TQ_EXPLORER_PICTURES=$(winepath -w "$pictures" 2>/dev/null)
export TQ_EXPLORER_PICTURES
sh "$TQ_ROOT/tests/explorer/run-explorer-test.sh" wine "$TQ_ROOT/build/bin/test_explorer.exe" \
    --gtest_filter='*OpensFolders*:*NotThereAnyMore*:*Pictures*' >"$pictures/test.log" 2>&1 || {
    cat "$pictures/test.log"
    echo "screenshots: the explorer tests that take the pictures failed"
    exit 1
}
# What the explorer and error pictures show, read back from the window
# (the explorer test compares later runs with it).
for name in explorer error; do
    cp "$pictures/$name.txt" "$TQ_ROOT/kit/pictures/$name.txt" || exit 1
done
for name in explorer datasheets error; do
    /usr/bin/convert "$pictures/$name.bmp" "$TQ_ROOT/kit/pictures/$name.png" || exit 1
    colours=$(/usr/bin/convert "$TQ_ROOT/kit/pictures/$name.png" -format %k info:)
    if [ "$colours" -le 16 ]; then
        echo "screenshots: kit/pictures/$name.png is blank ($colours colours)"
        exit 1
    fi
    echo "screenshots: kit/pictures/$name.png ($colours colours)"
done
