#!/bin/sh
# `cmake --install` into a temporary prefix, as `make install` does: exactly
# the files a user and a packager expect, the binary stripped, the man page
# and the metadata readable by their tools, and the uninstall script leaving
# none of them behind.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1 source=$2
tmp=$(mktemp -d)
manifest=$build/install_manifest.txt
# Installing rewrites the build's manifest: keep the one of a real `make
# install` for `make uninstall`.
if [ -f "$manifest" ]; then cp -p "$manifest" "$tmp/manifest.kept"; fi
restore() {
    if [ -f "$tmp/manifest.kept" ]; then mv -f "$tmp/manifest.kept" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$tmp"
}
trap restore EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

prefix=$tmp/usr
cmake --install "$build" --prefix "$prefix" --strip >/dev/null

expected="bin/quorvex
share/applications/quorvex.desktop
share/doc/quorvex/changelog.gz
share/doc/quorvex/copyright
share/icons/hicolor/128x128/apps/quorvex.png
share/icons/hicolor/16x16/apps/quorvex.png
share/icons/hicolor/22x22/apps/quorvex.png
share/icons/hicolor/24x24/apps/quorvex.png
share/icons/hicolor/256x256/apps/quorvex.png
share/icons/hicolor/32x32/apps/quorvex.png
share/icons/hicolor/48x48/apps/quorvex.png
share/icons/hicolor/64x64/apps/quorvex.png
share/icons/hicolor/scalable/apps/quorvex.svg
share/man/man1/quorvex.1.gz
share/metainfo/org.example.quorvex.metainfo.xml"
found=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$found" = "$expected" ] || fail "installed files differ:
$(printf '%s\n' "$expected" > "$tmp/e"; printf '%s\n' "$found" | diff "$tmp/e" - || true)"
listed=$(LC_ALL=C sort "$manifest" | sed "s|^$prefix/||")
[ "$listed" = "$expected" ] || fail "the manifest does not list what was installed"

# Stripped: no symbol table and no debug information left in the binary.
if readelf -S "$prefix/bin/quorvex" | grep -Eq '\.symtab|\.debug_'; then
    fail "bin/quorvex is not stripped"
fi
"$prefix/bin/quorvex" --version | head -n 1 | grep -q '^quorvex (Quorvex) ' || fail "the installed program does not run"

# The man page as man shows it, without a warning of groff's.
if command -v man >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/quorvex.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns: $warnings"
    MANWIDTH=80 man -l "$prefix/share/man/man1/quorvex.1.gz" 2>/dev/null | grep -q 'EXIT STATUS' ||
        fail "man shows no EXIT STATUS section"
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
    out=$(desktop-file-validate "$prefix/share/applications/quorvex.desktop" 2>&1) || fail "$out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
fi

cmake -DMANIFEST="$manifest" -P "$source/cmake/uninstall.cmake" >/dev/null
left=$(find "$prefix" -type f -o -type l)
[ -z "$left" ] || fail "left after uninstalling: $left"
echo "install_test: $(printf '%s\n' "$expected" | wc -l) files installed and removed"
