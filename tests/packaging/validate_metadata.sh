#!/bin/sh
# The desktop entry and the AppStream metainfo as their own tools judge them:
# any message, a hint or a pedantic note included, fails. Status 77 (skipped)
# when the tool is not installed.
#   validate_metadata.sh desktop FILE | metainfo FILE
set -u
kind=$1 file=$2
case $kind in
desktop) tool=desktop-file-validate ;;
metainfo) tool=appstreamcli ;;
*) echo "validate_metadata: unknown kind $kind" >&2; exit 2 ;;
esac
if ! command -v "$tool" >/dev/null 2>&1; then
    echo "validate_metadata: $tool is not installed (scripts/install-deps installs it)"
    exit 77
fi
if [ "$kind" = desktop ]; then
    out=$(desktop-file-validate "$file" 2>&1); status=$?
    echo "$out"
    [ "$status" -eq 0 ] && [ -z "$out" ]
else
    # --no-net: the screenshot's address is not fetched.
    out=$(appstreamcli validate --no-net --pedantic --no-color "$file" 2>&1); status=$?
    echo "$out"
    [ "$status" -eq 0 ] && [ "$out" = "✔ Validation was successful." ]
fi
