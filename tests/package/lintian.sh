#!/usr/bin/env bash
# Debian's package checker on the built package: no error may be reported.
# The desktop entries and the AppStream metainfo go through their own
# validators as well.
# usage: lintian.sh OUT_DIR (of build_deb.sh)
set -euo pipefail
deb=$(ls "$1"/glossivox_*_*.deb)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg -x "$deb" "$work"
desktop-file-validate "$work"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/usr/share/metainfo/*.metainfo.xml
# Errors fail; warnings and notes are printed for a reader.
lintian --fail-on error --display-info --tag-display-limit 0 "$deb"
