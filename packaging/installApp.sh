#!/bin/sh
# shellcheck disable=SC2015  # "a && b || fail": fail when either test fails
# Installs a downloaded, verified update into the per-user installation of
# Veltro Orvik. It writes nothing outside INSTALL_ROOT.
#
# Usage: installApp.sh ARCHIVE INSTALL_ROOT VERSION STAGING [RUNNING]
#   ARCHIVE       the verified .tar.gz of the runnable tree (the veltro-orvik
#                 executable and its bin/ directory), at the top of the archive
#                 or inside one top-level directory
#   INSTALL_ROOT  the program's own per-user location (~/.local/lib/veltro-orvik),
#                 marked by the file .veltro-orvik-install-root
#   VERSION       the version being installed: names its directory
#   STAGING       a directory below INSTALL_ROOT that does not exist yet; the
#                 archive is unpacked there first
#   RUNNING       the version directory the running program lies in, if it is
#                 one of INSTALL_ROOT's: it is kept as well
#
# Layout of INSTALL_ROOT: one directory per version (each marked by the file
# .veltro-orvik-version), the link `current` to one of them, switched with one
# rename, and the launcher `veltro-orvik` that starts current/veltro-orvik.
# The version that was current before stays, and so does the running one;
# older versions the installer made are removed; nothing else is ever touched.
# Any failure leaves `current` where it was.

set -u

PROGRAM=veltro-orvik
ROOT_MARKER=.veltro-orvik-install-root
VERSION_MARKER=.veltro-orvik-version

fail() {
  echo "installApp.sh: $*" >&2
  exit 1
}

[ "$#" -eq 4 ] || [ "$#" -eq 5 ] || fail "usage: installApp.sh ARCHIVE INSTALL_ROOT VERSION STAGING [RUNNING]"
archive=$1
root=$2
version=$3
staging=$4
running=${5:-}

[ -f "$archive" ] || fail "archive not found: $archive"
[ -d "$root" ] && [ ! -L "$root" ] || fail "installation root not found: $root"
[ -f "$root/$ROOT_MARKER" ] || fail "not an installation root of $PROGRAM: $root"
case "$version" in
  '' | .* | */* | *[!0-9A-Za-z._+-]*) fail "not a usable version: $version" ;;
esac
case "$staging" in
  "$root"/.staging-*) ;;
  *) fail "the staging directory must lie in $root" ;;
esac
case "$staging" in
  */../* | */..) fail "the staging directory must lie in $root" ;;
esac

target="$root/$version"
created=""
switched=""

# Runs on every exit, also when the script is stopped half-way.
# shellcheck disable=SC2317  # called through the trap
cleanup() {
  rm -rf "$staging"
  if [ -n "$created" ] && [ -z "$switched" ]; then
    rm -rf "$target"
  fi
  rm -f "$root/.current.new.$$" "$root/.launcher.new.$$"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

mkdir -m 700 "$staging" || fail "cannot create $staging"

echo "Unpacking $archive"
tar -xzf "$archive" -C "$staging" --no-same-owner || fail "cannot unpack $archive"

# The tree at the top of the archive, or in its single top-level directory.
tree=$staging
if [ ! -f "$tree/$PROGRAM" ]; then
  count=0
  for entry in "$staging"/* "$staging"/.[!.]*; do
    [ -e "$entry" ] || continue
    count=$((count + 1))
    candidate=$entry
  done
  if [ "$count" -eq 1 ] && [ -d "$candidate" ] && [ ! -L "$candidate" ] && [ -f "$candidate/$PROGRAM" ]; then
    tree=$candidate
  else
    fail "the archive does not hold $PROGRAM"
  fi
fi
[ -x "$tree/$PROGRAM" ] || fail "$PROGRAM in the archive is not executable"
chmod u=rwx,go=rx "$tree" || fail "cannot set the permissions of the new tree"
: >"$tree/$VERSION_MARKER" || fail "cannot mark the new tree"

previous=""
if [ -L "$root/current" ]; then
  previous=$(readlink "$root/current")
fi

if [ -e "$target" ] || [ -L "$target" ]; then
  # A version directory the installer made earlier and that is not in use is
  # replaced; anything else is left alone.
  if [ "$previous" = "$version" ]; then
    fail "version $version is the current one"
  fi
  [ -d "$target" ] && [ ! -L "$target" ] && [ -f "$target/$VERSION_MARKER" ] || fail "$target was not made by the installer"
  rm -rf "$target" || fail "cannot remove the earlier $target"
fi
if [ "$tree" = "$staging" ]; then
  mv "$staging" "$target" || fail "cannot move the new version into place"
else
  mv "$tree" "$target" || fail "cannot move the new version into place"
fi
created=1

# The launcher follows the current link wherever the root lies.
if [ ! -f "$root/$PROGRAM" ]; then
  cat >"$root/.launcher.new.$$" <<'LAUNCHER' || fail "cannot write the launcher"
#!/bin/sh
# Starts the current version of Veltro Orvik.
here=$(dirname "$(readlink -f "$0")")
exec "$here/current/veltro-orvik" "$@"
LAUNCHER
  chmod 755 "$root/.launcher.new.$$" && mv -f "$root/.launcher.new.$$" "$root/$PROGRAM" || fail "cannot write the launcher"
fi

echo "Switching to $version"
ln -s "$version" "$root/.current.new.$$" || fail "cannot create the new link"
mv -T "$root/.current.new.$$" "$root/current" || fail "cannot switch the current link"
switched=1

# Versions older than the previous one go, if the installer made them and the
# program does not run from them.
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
