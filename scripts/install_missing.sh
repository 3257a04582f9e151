#!/bin/sh
# Installs those of the given Debian packages that are missing, and generates
# those of the given locales that are missing, as root or through sudo,
# quietly: the tools' output is shown only when they fail. Says what to
# install and fails when neither root nor sudo is at hand.
# Usage: scripts/install_missing.sh [--locale NAME]... PACKAGE...
# NAME is a locale such as de_DE.UTF-8; its sources come from the locales package.
set -eu
name=${VX_SCRIPT_NAME:-install_missing.sh}

locales=""
while [ "${1:-}" = --locale ]; do
    locales="$locales $2"
    shift 2
done

missing=""
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# locale -a spells de_DE.UTF-8 as de_DE.utf8.
missing_locales=""
for l in $locales; do
    listed=$(printf '%s' "$l" | sed 's/\.UTF-8$/.utf8/I')
    locale -a 2>/dev/null | grep -qix "$listed" || missing_locales="$missing_locales $l"
done
[ -n "$missing$missing_locales" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    [ -z "$missing" ] || echo "These packages are missing:$missing" >&2
    for l in $missing_locales; do
        echo "The locale $l is missing; make it with: localedef -i ${l%%.*} -f ${l#*.} $l" >&2
    done
    echo "Install them as root${missing:+ (apt-get install$missing)} and try again." >&2
    exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ -n "$missing" ]; then
    echo "$name: installing$missing..."
    # shellcheck disable=SC2086  # one word per package
    if ! { $as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
           $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing; } >"$log" 2>&1; then
        echo "$name: installing failed; the end of apt-get's output:" >&2
        tail -n 20 "$log" >&2
        exit 1
    fi
fi
for l in $missing_locales; do
    echo "$name: generating the locale $l..."
    if ! $as_root localedef -i "${l%%.*}" -f "${l#*.}" "$l" >"$log" 2>&1; then
        echo "$name: generating the locale $l failed:" >&2
        tail -n 20 "$log" >&2
        exit 1
    fi
done
