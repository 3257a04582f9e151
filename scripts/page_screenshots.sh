#!/bin/sh
# Takes the pictures of the line's page for the README: runs the browser test
# with a real broker, collector and stations, and keeps its screenshots of the
# overview and of a station page in docs/screenshots/.
# Usage: scripts/page_screenshots.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
VX_SCRIPT_NAME=page_screenshots.sh "$root/scripts/build.sh" line_page_test vx350-collect
cd "$root/build/tests"
VX_SCREENSHOTS="$root/docs/screenshots" QT_QPA_PLATFORM=offscreen ./line_page_test \
    theTilesAppear aCaptureShowsWithoutReload anNgStreakRaisesItsAlarm aStationThatStopsShowsOffline \
    aPartIdIsShownAsTextAndRunsNothing screenshots >/dev/null
echo "page_screenshots.sh: docs/screenshots/line-overview.png and line-station.png written"
