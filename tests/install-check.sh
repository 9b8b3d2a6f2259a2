#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs from it: the program,
# a valid desktop entry, the program icon (scalable and every PNG size) and valid AppStream data.
set -euo pipefail
build=$1
id=org.kivaro.Kivaro
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
[[ -x $prefix/bin/kivaro ]] || fail "bin/kivaro is missing"
[[ $(ls "$prefix/bin") == kivaro ]] || fail "bin holds more than kivaro: $(ls "$prefix/bin")"

desktop=$prefix/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop entry invalid"
grep -qx "Icon=$id" "$desktop" || fail "desktop entry names another icon"
grep -qx "Exec=kivaro %F" "$desktop" || fail "desktop entry starts another program, or without the files"
# PDF, ZIP and the comic book archives CBZ, CBR, CB7 and CBT, as file managers name their types.
for mime in application/pdf application/zip application/vnd.comicbook+zip \
  application/vnd.comicbook-rar application/x-cb7 application/x-cbt; do
  grep -q "^MimeType=\(.*;\)\?$mime;" "$desktop" || fail "desktop entry does not take $mime"
done

metainfo=$prefix/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "AppStream metadata invalid"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "AppStream metadata launches another desktop entry"

icons=$prefix/share/icons/hicolor
[[ -s $icons/scalable/apps/$id.svg ]] || fail "scalable icon missing"
for size in 16 24 32 48 64 128 256; do
  png=$icons/${size}x${size}/apps/$id.png
  [[ -s $png ]] || fail "$png missing"
  # The PNG header holds width and height as big-endian words at bytes 16..23.
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [[ $width == "$size" && $height == "$size" ]] || fail "$png is ${width}x${height}"
done
echo "installed and valid: $prefix"
