#!/bin/sh
# shellcheck disable=SC2015  # "a && b || fail": fail when either test fails
# Installs a downloaded, verified update of Veltro Orvik on macOS into the
# per-user installation. It writes nothing outside INSTALL_ROOT.
#
# Usage: installApp.sh DISK_IMAGE INSTALL_ROOT VERSION STAGING [RUNNING]
#   DISK_IMAGE    the verified Veltro-Orvik.dmg, holding Veltro-Orvik.app
#   INSTALL_ROOT  the program's own per-user location (~/Applications/Veltro-Orvik),
#                 marked by the file .veltro-orvik-install-root
#   VERSION       the version being installed: names its directory
#   STAGING       a directory below INSTALL_ROOT that does not exist yet
#   RUNNING       the version directory the running program lies in, kept as well
#
# Layout of INSTALL_ROOT as on Linux: one directory per version (each marked by
# .veltro-orvik-version) holding Veltro-Orvik.app, and the link `current`,
# replaced with one rename(2). The program restarts from
# current/Veltro-Orvik.app/Contents/MacOS/veltro-orvik. The version that was
# current before stays; older versions the installer made are removed.

set -u

APP=Veltro-Orvik.app
ROOT_MARKER=.veltro-orvik-install-root
VERSION_MARKER=.veltro-orvik-version

fail() {
  echo "installApp.sh: $*" >&2
  exit 1
}

[ "$#" -eq 4 ] || [ "$#" -eq 5 ] || fail "usage: installApp.sh DISK_IMAGE INSTALL_ROOT VERSION STAGING [RUNNING]"
image=$1
root=$2
version=$3
staging=$4
running=${5:-}

[ -f "$image" ] || fail "disk image not found: $image"
[ -d "$root" ] && [ ! -L "$root" ] || fail "installation root not found: $root"
[ -f "$root/$ROOT_MARKER" ] || fail "not an installation root of Veltro Orvik: $root"
case "$version" in
  '' | .* | */* | *[!0-9A-Za-z._+-]*) fail "not a usable version: $version" ;;
esac
case "$staging" in
  "$root"/.staging-*) ;;
  *) fail "the staging directory must lie in $root" ;;
esac

target="$root/$version"
mountpoint="$staging/mnt"
created=""
switched=""

# shellcheck disable=SC2317  # called through the trap
cleanup() {
  if [ -d "$mountpoint" ]; then
    hdiutil detach -quiet -force "$mountpoint" >/dev/null 2>&1
  fi
  rm -rf "$staging"
  if [ -n "$created" ] && [ -z "$switched" ]; then
    rm -rf "$target"
  fi
  rm -f "$root/.current.new.$$"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

mkdir -m 700 "$staging" "$staging/tree" "$mountpoint" || fail "cannot create $staging"

echo "Attaching $image"
# hdiutil checks the image's own checksums while attaching it.
hdiutil attach -nobrowse -readonly -noautoopen -mountpoint "$mountpoint" "$image" >/dev/null ||
  fail "cannot attach $image"
[ -d "$mountpoint/$APP" ] || fail "the disk image does not hold $APP"
ditto "$mountpoint/$APP" "$staging/tree/$APP" || fail "cannot copy $APP out of the disk image"
hdiutil detach -quiet "$mountpoint" || fail "cannot detach $image"
[ -x "$staging/tree/$APP/Contents/MacOS/veltro-orvik" ] || fail "$APP holds no executable veltro-orvik"
# A signed bundle must still be whole; an unsigned one passes (the download itself is signed).
if codesign -d "$staging/tree/$APP" >/dev/null 2>&1; then
  codesign --verify --deep --strict "$staging/tree/$APP" || fail "$APP fails its code signature"
fi
: >"$staging/tree/$VERSION_MARKER" || fail "cannot mark the new tree"

previous=""
if [ -L "$root/current" ]; then
  previous=$(readlink "$root/current")
fi
if [ -e "$target" ] || [ -L "$target" ]; then
  [ "$previous" != "$version" ] || fail "version $version is the current one"
  [ -d "$target" ] && [ ! -L "$target" ] && [ -f "$target/$VERSION_MARKER" ] || fail "$target was not made by the installer"
  rm -rf "$target" || fail "cannot remove the earlier $target"
fi
mv "$staging/tree" "$target" || fail "cannot move the new version into place"
created=1

echo "Switching to $version"
ln -s "$version" "$root/.current.new.$$" || fail "cannot create the new link"
# BSD mv would move the link into the directory `current` points to; rename(2) replaces it.
perl -e 'rename($ARGV[0], $ARGV[1]) or die "$!\n"' "$root/.current.new.$$" "$root/current" ||
  fail "cannot switch the current link"
switched=1

for dir in "$root"/*; do
  [ -d "$dir" ] && [ ! -L "$dir" ] || continue
  name=$(basename "$dir")
  [ "$name" = "$version" ] || [ "$name" = "$previous" ] || [ "$name" = "$running" ] && continue
  [ -f "$dir/$VERSION_MARKER" ] || continue
  echo "Removing the old version $name"
  rm -rf "$dir"
done

echo "Installed $version into $target"
exit 0
