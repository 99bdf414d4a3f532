#!/usr/bin/env bash
# Checks the Debian package as a new user meets it: in a fresh, minimal Debian 12 root (made by
# debootstrap) with only what a desktop brings for menus (desktop-file-utils, shared-mime-info),
# `apt install ./lumevara_*.deb` alone must install it; its desktop file must be valid and offer
# it for every listed type ("Öffnen mit"); the desktop file's Exec line, given a Windows-1252
# file, must show the window on an X server (Xvfb, outside the root, so that nothing installed
# for the check hides a missing dependency); closing the window must save the file as UTF-8 with
# CR LF; `apt remove` must leave nothing of the package behind, neither files nor entries in the
# desktop's caches. About 5 minutes once the minimal root exists; making it takes 5 to 10 more.
#
# Usage (as root, from this folder):  bash scripts/check-package.sh [PACKAGE.deb] [--keep]
#   PACKAGE.deb  the package to check; built with scripts/package.sh when not given
#   --keep       keeps the run's root folder for a look; it is removed otherwise
# The minimal root is kept in /var/tmp/lumevara-fresh/base for later runs; the window's picture
# is left in /var/tmp/lumevara-fresh/package-window.png.
set -euo pipefail
deb="" keep=0
for a in "$@"; do
  case $a in
    --keep) keep=1 ;;
    *.deb) deb=$(realpath "$a") ;;
    *) echo "unknown argument $a" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "run as root" >&2; exit 2; }
cd "$(dirname "$0")/.."
top=/var/tmp/lumevara-fresh
base=$top/base
run=$top/package-$$
mkdir -p "$top"

# The Debian mirror this machine already uses.
mirror=$(grep -h -m1 -E '^URIs: .*/debian/?$' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' | head -n 1 || true)
[ -n "$mirror" ] || mirror=$(grep -h -m1 -E '^deb .*/debian/? bookworm' /etc/apt/sources.list 2>/dev/null | awk '{print $2}' | head -n 1 || true)
[ -n "$mirror" ] || { echo "no Debian mirror found in the apt sources" >&2; exit 2; }

if [ ! -f "$base/.complete" ]; then
  command -v debootstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq -o DPkg::Lock::Timeout=600 debootstrap >/dev/null; }
  rm -rf "$base"
  echo "making a minimal Debian 12 root (once) ..."
  debootstrap --variant=minbase --include=ca-certificates,git,sudo bookworm "$base" "$mirror" >"$top/debootstrap.log" 2>&1 \
    || { echo "debootstrap failed, see $top/debootstrap.log" >&2; exit 1; }
  rm -f "$base"/etc/apt/sources.list
  mkdir -p "$base"/etc/apt/sources.list.d
  for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list /etc/apt/sources.list; do
    [ -f "$f" ] && grep -q debian "$f" && ! grep -q -i nodesource "$f" || continue
    name=$(basename "$f"); [ "$name" = sources.list ] && name=debian.list
    cp "$f" "$base/etc/apt/sources.list.d/$name"
  done
  touch "$base/.complete"
fi

if [ -z "$deb" ]; then
  bash scripts/package.sh
  deb=$(realpath lumevara_*.deb)
fi
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || bash scripts/deps.sh

echo "fresh root: $run"
cp -a "$base" "$run"
mounted=()
xvfb=""
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  for ((i=${#mounted[@]}-1; i>=0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
  if [ "$keep" -eq 0 ]; then rm -rf "$run"; else echo "kept: $run"; fi
}
trap cleanup EXIT
for m in proc sys dev dev/pts tmp/.X11-unix; do
  mkdir -p "$run/$m"
  case $m in
    proc) mount -t proc proc "$run/proc" ;;
    sys) mount -t sysfs sys "$run/sys" ;;
    dev) mount --bind /dev "$run/dev" ;;
    dev/pts) mount --bind /dev/pts "$run/dev/pts" ;;
    tmp/.X11-unix) mkdir -p /tmp/.X11-unix && mount --bind /tmp/.X11-unix "$run/tmp/.X11-unix" ;;
  esac
  mounted+=("$run/$m")
done
cp /etc/resolv.conf "$run/etc/resolv.conf" 2>/dev/null || true
mkdir -p "$run/srv/package"
cp "$deb" "$run/srv/package/"
chmod -R a+rX "$run/srv/package"

in_root() {
  chroot "$run" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive TERM=dumb /bin/bash -c "$1"
}
failures=0
fail() { echo "  FAILED: $*"; failures=$((failures + 1)); }
ok() { echo "  ok: $*"; }

# Every file and folder of the root, except what changes by itself (logs, apt's lists and caches).
snapshot() {
  in_root 'find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /run \
    -o -path /var/cache -o -path /var/lib/apt -o -path /var/log -o -path /srv \) -prune -o -print' | sort
}

echo "apt-get update, and what a desktop brings for its menus ..."
in_root 'apt-get update -qq && apt-get install -y -qq desktop-file-utils shared-mime-info >/dev/null'
snapshot >"$top/before-$$.txt"

echo "apt install ./$(basename "$deb") ..."
if ! in_root "cd /srv/package && apt-get install -y -q ./$(basename "$deb")" >"$top/install.log" 2>&1; then
  tail -n 20 "$top/install.log"; fail "apt could not install the package"; exit 1
fi
ok "installed with apt: $(in_root 'dpkg-query -W -f="\${Package} \${Version}" lumevara')"

desktop=/usr/share/applications/lumevara.desktop
in_root "desktop-file-validate $desktop" && ok "the desktop file is valid" || fail "desktop-file-validate"
exec_line=$(in_root "sed -n 's/^Exec=//p' $desktop")
[ "$(in_root 'command -v lumevara')" = /usr/bin/lumevara ] && ok "/usr/bin/lumevara" || fail "no /usr/bin/lumevara"
for size in 16 24 32 48 64 128 256; do
  in_root "test -s /usr/share/icons/hicolor/${size}x${size}/apps/lumevara.png" || fail "no ${size}px icon"
done
in_root 'test -s /usr/share/qt6/translations/qtbase_de.qm' && ok "Qt's German texts" || fail "no qtbase_de.qm"
in_root 'ls /usr/lib/*/qt6/plugins/platforms/libqxcb.so' >/dev/null || fail "no Qt X11 plugin"
in_root 'ldd /usr/bin/lumevara /usr/lib/*/qt6/plugins/platforms/libqxcb.so | grep "not found"' \
  && fail "libraries missing" || ok "every library the program and Qt's X11 plugin load is there"
# "Öffnen mit": the desktop's database of handlers names the program for each type it lists.
for type in $(in_root "sed -n 's/^MimeType=//p' $desktop" | tr ';' ' '); do
  in_root "grep -q '^$type=.*lumevara.desktop' /usr/share/applications/mimeinfo.cache" \
    || fail "$type is not offered to Lumevara"
done
ok "offered for $(in_root "grep -c lumevara.desktop /usr/share/applications/mimeinfo.cache") types"

echo "starting it from the desktop file: $exec_line"
display=:$((90 + $$ % 9))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
sleep 1
# A Windows-1252 file with LF line ends; the close saves it as UTF-8 with CR LF.
printf 'Gr\xfc\xdfe aus K\xf6ln\nzweite Zeile\n' >"$run/srv/Probe.txt"
expected=$(printf 'Gr\xc3\xbc\xc3\x9fe aus K\xc3\xb6ln\r\nzweite Zeile\r\n' | od -An -tx1)
command=${exec_line//%f//srv/Probe.txt}
chroot "$run" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp/home LANG=C.UTF-8 DISPLAY="$display" \
  XDG_STATE_HOME=/tmp/state /bin/sh -c "mkdir -p /tmp/home && exec $command" >"$top/program.log" 2>&1 &
program=$!
window=""
for _ in $(seq 1 60); do
  window=$(DISPLAY=$display xdotool search --name 'Probe\.txt' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 1
done
if [ -z "$window" ]; then
  fail "no window appeared within 60 s"; cat "$top/program.log"; exit 1
fi
ok "its window appeared: \"$(DISPLAY=$display xdotool getwindowname "$window")\""
sleep 2
DISPLAY=$display python3 scripts/xwindow.py grab "$window" "$top/package-window.png" \
  && echo "  the window's picture: $top/package-window.png"
DISPLAY=$display python3 scripts/xwindow.py close "$window"
for _ in $(seq 1 30); do kill -0 "$program" 2>/dev/null || break; sleep 1; done
if kill -0 "$program" 2>/dev/null; then
  fail "the program did not end after its window was closed"
else
  wait "$program" && ok "the program ended after the close" || fail "exit status $?"
fi
program=""
kill "$xvfb" 2>/dev/null || true; xvfb=""
[ "$(od -An -tx1 <"$run/srv/Probe.txt")" = "$expected" ] \
  && ok "the close saved the file as UTF-8 with CR LF" \
  || { fail "the file's bytes after the close:"; od -c "$run/srv/Probe.txt"; }
[ -s "$top/program.log" ] && { echo "  the program wrote:"; sed 's/^/  | /' "$top/program.log"; }

echo "apt remove lumevara ..."
in_root 'apt-get remove -y -q lumevara' >"$top/remove.log" 2>&1 || fail "apt remove"
state=$(in_root 'dpkg-query -W -f="\${db:Status-Abbrev}" lumevara 2>/dev/null' || true)
case $state in "" | un*) ok "dpkg knows no trace of it" ;; *) fail "dpkg status after remove: $state" ;; esac
left=$(in_root 'find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /srv \) -prune -o -iname "*lumevara*" -print')
[ -z "$left" ] && ok "no file named after it is left" || fail "left behind: $left"
in_root 'grep -rl lumevara /usr/share/applications /usr/share/icons /usr/share/mime /etc 2>/dev/null' \
  && fail "the desktop's caches still name it" || ok "the desktop's caches no longer name it"
in_root 'apt-get autoremove --purge -y -q' >>"$top/remove.log" 2>&1 || fail "apt autoremove"
snapshot >"$top/after-$$.txt"
# Packages apt pulled in may leave files of their own when purged (/etc/machine-id, ...); they
# are listed, but only traces of Lumevara (above) count as failures.
if diff -q "$top/before-$$.txt" "$top/after-$$.txt" >/dev/null; then
  ok "after removing what it pulled in, the root holds exactly the files it held before"
else
  echo "  note: left by the packages apt pulled in and removed again:"
  { diff "$top/before-$$.txt" "$top/after-$$.txt" || true; } | sed -n 's/^> /  |   /p' | head -n 20
fi
rm -f "$top/before-$$.txt" "$top/after-$$.txt"

[ "$failures" -eq 0 ] && echo "package check PASSED for $(basename "$deb")" \
  || echo "package check FAILED ($failures) for $(basename "$deb")"
[ "$failures" -eq 0 ]
