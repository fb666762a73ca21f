#!/bin/sh
# `cmake --install` into a temporary prefix, as `make install` does: exactly
# the files a user and a packager expect, the binary stripped, the man page
# and the metadata readable by their tools, and the uninstall script leaving
# none of them behind. Then a staged install (DESTDIR) over the same prefix
# installed plainly: `make uninstall DESTDIR=...` removes the staged files
# and not one of the others, which stand for the system's own.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1 source=$2
tmp=$(mktemp -d)
manifest=$build/install_manifest.txt record=$build/install_destdir.txt
# Installing rewrites the build's manifest and the record of its DESTDIR:
# keep those of a real `make install` for `make uninstall`.
for f in "$manifest" "$record"; do
    if [ -f "$f" ]; then cp -p "$f" "$tmp/$(basename "$f").kept"; fi
done
restore() {
    for f in "$manifest" "$record"; do
        kept=$tmp/$(basename "$f").kept
        if [ -f "$kept" ]; then mv -f "$kept" "$f"; else rm -f "$f"; fi
    done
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

# The same files installed plainly, then staged under DESTDIR over the same prefix.
cmake --install "$build" --prefix "$prefix" >/dev/null
stage=$tmp/stage
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
listed=$(LC_ALL=C sort "$manifest" | sed "s|^$prefix/||")
[ "$listed" = "$expected" ] || fail "the manifest of the staged install does not list its files without DESTDIR"
found=$(cd "$stage$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$found" = "$expected" ] || fail "the staged install is not the files expected"
plain_files() { (cd "$prefix" && find . -type f -o -type l | LC_ALL=C sort | xargs md5sum); }
plain=$(plain_files)
[ "$(printf '%s\n' "$plain" | wc -l)" -eq "$(printf '%s\n' "$expected" | wc -l)" ] || fail "the plain install is incomplete"
untouched() { [ "$(plain_files)" = "$plain" ] || fail "$1 removed or changed files outside DESTDIR"; }

# Without the DESTDIR it was installed under, nothing goes: those paths are
# the system's files.
if cmake -DMANIFEST="$manifest" -P "$source/cmake/uninstall.cmake" >"$tmp/out" 2>&1; then
    fail "uninstalling a staged install without its DESTDIR succeeded"
fi
tr -s ' \n' '  ' <"$tmp/out" | grep -q "were installed into DESTDIR=$stage; nothing is removed without a DESTDIR" ||
    fail "uninstalling without DESTDIR does not say why: $(cat "$tmp/out")"
untouched "uninstalling without DESTDIR"
# A folder in the stage that is a link out of it: nothing goes, there or anywhere.
mv "$stage$prefix/share/doc" "$tmp/doc.staged"
ln -s "$prefix/share/doc" "$stage$prefix/share/doc"
if DESTDIR=$stage cmake -DMANIFEST="$manifest" -P "$source/cmake/uninstall.cmake" >"$tmp/out" 2>&1; then
    fail "uninstalling through a link out of DESTDIR succeeded"
fi
tr -s ' \n' '  ' <"$tmp/out" | grep -q "lies outside DESTDIR $stage" || fail "a link out of DESTDIR is not named: $(cat "$tmp/out")"
untouched "uninstalling through a link out of DESTDIR"
[ -f "$stage$prefix/bin/quorvex" ] || fail "a refused uninstall removed staged files"
rm "$stage$prefix/share/doc"
mv "$tmp/doc.staged" "$stage$prefix/share/doc"

# As a user runs it in the checkout: make uninstall DESTDIR=..., a path
# relative to the checkout.
relative=$(realpath --relative-to="$source" "$stage")
make -s -C "$source" uninstall BUILD_DIR="$build" DESTDIR="$relative" >"$tmp/out" 2>&1 ||
    fail "make uninstall DESTDIR=$relative failed: $(cat "$tmp/out")"
left=$(find "$stage" -type f -o -type l)
[ -z "$left" ] || fail "left in DESTDIR after uninstalling: $left"
untouched "make uninstall DESTDIR=$relative"
echo "install_test: $(printf '%s\n' "$expected" | wc -l) files installed and removed, plainly and under DESTDIR"
