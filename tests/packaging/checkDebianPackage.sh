#!/usr/bin/env bash
# The Debian package as a user gets it: made by CPack from the build, checked by lintian,
# appstreamcli and desktop-file-validate, unpacked into a private root and run from there.
#   checkDebianPackage.sh BUILD_DIR WORK_DIR VERSION
set -euo pipefail
build=$1
work=$2
version=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAILED: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/out/vorlane_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb"

# lintian: no errors (warnings and notes are printed, not fatal). As root it says so once.
lintian --fail-on error "$deb" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/Vorlane usr/bin/vorlane-cli usr/bin/vorlane-gauge-sim \
         usr/lib/udev/rules.d/60-vorlane-gauges.rules etc/xdg/vorlane/usb-devices.conf \
         usr/share/applications/ru.vorlane.Vorlane.desktop usr/share/metainfo/ru.vorlane.Vorlane.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/vorlane.svg usr/share/icons/hicolor/48x48/apps/vorlane.png \
         usr/share/man/man1/Vorlane.1.gz usr/share/man/man1/vorlane-cli.1.gz usr/share/man/man1/vorlane-gauge-sim.1.gz \
         usr/share/bash-completion/completions/vorlane-cli usr/share/doc/vorlane/copyright usr/share/doc/vorlane/changelog.gz; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
dpkg-deb -f "$deb" Depends | grep -q "libqt6core6" || fail "Depends does not come from the shared libraries"
grep -qx "/etc/xdg/vorlane/usb-devices.conf" <(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles) || fail "the USB list is not a conffile"

appstreamcli validate --no-net "$root/usr/share/metainfo/ru.vorlane.Vorlane.metainfo.xml" || fail "appstreamcli validate"
desktop-file-validate "$root/usr/share/applications/ru.vorlane.Vorlane.desktop" || fail "desktop-file-validate"

# The man pages render and name their program.
for page in Vorlane vorlane-cli vorlane-gauge-sim; do
  text=$(MANWIDTH=100 man -l "$root/usr/share/man/man1/$page.1.gz" 2>&1) || fail "man $page"
  grep -q "^NAME" <<<"$text" && grep -q -- "--help" <<<"$text" || fail "man page of $page"
done

# The installed programs run from the unpacked root, on a virtual bench of their own.
export QT_QPA_PLATFORM=offscreen
"$root/usr/bin/vorlane-cli" --version | grep -qx "vorlane-cli $version" || fail "vorlane-cli --version"
"$root/usr/bin/Vorlane" --version | grep -qx "Vorlane $version" || fail "Vorlane --version"
"$root/usr/bin/vorlane-cli" version | grep -q "$version" || fail "vorlane-cli version"
mkdir -p "$work/bench" "$work/home"
HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
  "$root/usr/bin/vorlane-cli" status --virtual="$work/bench" >"$work/status.txt" || { cat "$work/status.txt"; fail "status --virtual"; }
grep -q "^Status: " "$work/status.txt" || fail "status shows no gauge status"

# The completion offers the commands' words and options, read from the command table.
completions=$(bash -c '
  source "$1"
  compopt() { :; }
  ask() { COMP_WORDS=("$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); _vorlane_cli; echo "${COMPREPLY[*]}"; }
  ask vorlane-cli sch
  ask vorlane-cli scheme ""
  ask vorlane-cli status --vir' _ "$root/usr/share/bash-completion/completions/vorlane-cli")
[ "$completions" = $'scheme\ncheck new read write\n--virtual' ] || fail "completion gave: $completions"

echo "package checked: $deb"
