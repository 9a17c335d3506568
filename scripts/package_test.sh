#!/usr/bin/env bash
# Builds the Debian package (preset 'release'), checks it with lintian (no error or warning),
# unpacks it into a scratch root, checks its desktop entry, AppStream metainfo and manual
# pages with the desktops' own validators and man, runs the installed
# norvane-cli, and starts the installed program offscreen against the simulated amplifier: it
# must still be running after a few seconds (its module and engine found in the package, not
# in the build tree). Fails on the first problem.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target package

deb=$(ls -t build/release/norvane_*.deb | head -n 1)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --field "$deb"
# Debian's own checks of a package: copyright and changelog, compressed manual pages, a page for
# every program, no ldconfig for a private library, the description's line lengths.
lintian --fail-on error,warning --tag-display-limit 0 "$deb"
dpkg -x "$deb" "$root"

for file in usr/bin/Norvane usr/bin/norvane-cli usr/lib/norvane/Norvane \
    usr/lib/norvane/norvane-cli usr/lib/norvane/data/app.so \
    usr/share/applications/org.norvane.Norvane.desktop \
    usr/share/metainfo/org.norvane.Norvane.metainfo.xml \
    usr/share/man/man1/norvane-cli.1.gz usr/share/man/man1/Norvane.1.gz \
    usr/share/doc/norvane/copyright usr/share/doc/norvane/changelog.gz \
    usr/share/icons/hicolor/16x16/apps/norvane.png \
    usr/share/icons/hicolor/256x256/apps/norvane.png; do
    if [ ! -e "$root/$file" ]; then
        echo "The package has no $file" >&2
        exit 1
    fi
done
desktop-file-validate "$root/usr/share/applications/org.norvane.Norvane.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.norvane.Norvane.metainfo.xml"
for page in norvane-cli Norvane; do
    man -l "$root/usr/share/man/man1/$page.1.gz" >/dev/null
done

# The build tree moved out of the way: the installed programs must not reach into it.
"$root/usr/bin/norvane-cli" preset new "$root/factory.tuner"
"$root/usr/bin/norvane-cli" preset dump "$root/factory.tuner" >/dev/null
if ldd "$root/usr/lib/norvane/Norvane" "$root/usr/lib/norvane/data/app.so" | grep -q "$PWD/build"; then
    echo "The installed program loads libraries from the build tree:" >&2
    ldd "$root/usr/lib/norvane/Norvane" "$root/usr/lib/norvane/data/app.so" >&2
    exit 1
fi

# Started in English, the installed program finds its English texts in its module.
log=$root/norvane.log
status=0
XDG_CONFIG_HOME=$root/config QT_QPA_PLATFORM=offscreen timeout 5 "$root/usr/bin/Norvane" \
    --simulate --language=en >"$log" 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
    echo "The installed Norvane ended by itself (exit $status) instead of running:" >&2
    cat "$log" >&2
    exit 1
fi
if grep -q "English texts are missing" "$log"; then
    echo "The installed Norvane has no English texts:" >&2
    cat "$log" >&2
    exit 1
fi
echo "The package installs and the installed Norvane runs: $deb"
