#!/bin/sh
# Installs those of the given Debian packages that are missing, as root or
# through sudo, quietly: apt-get's output is shown only when it fails. Says
# what to install and fails when neither root nor sudo is at hand.
set -eu
name=${VX_SCRIPT_NAME:-install_missing.sh}

missing=""
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "These packages are missing:$missing" >&2
    echo "Install them as root (apt-get install$missing) and try again." >&2
    exit 1
fi
echo "$name: installing$missing..."
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# shellcheck disable=SC2086  # one word per package
if ! { $as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
       $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing; } >"$log" 2>&1; then
    echo "$name: installing failed; the end of apt-get's output:" >&2
    tail -n 20 "$log" >&2
    exit 1
fi
