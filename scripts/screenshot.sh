#!/usr/bin/env bash
# Makes docs/lumevara-window.png, the README's picture of the window, from the real program on
# a private X server (Xvfb, no window manager, so without a title bar): a small web page opened
# from the command line, with "div" typed into the quick search. Run it again after a change
# to the window, so that the picture stays true.
#   bash scripts/screenshot.sh [PROGRAM]   PROGRAM defaults to build/lumevara, built first
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ge 1 ]; then
  program=$(realpath "$1")
else
  bash scripts/deps.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMEVARA_TESTS=OFF >/dev/null
  cmake --build build --target lumevara
  program=$PWD/build/lumevara
fi
out=$PWD/docs/lumevara-window.png
mkdir -p docs

work=$(mktemp -d)
xvfb="" pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/index.html" <<'EOF'
<!DOCTYPE html>
<html lang="de">
<head>
  <meta charset="utf-8">
  <title>Grüße aus Köln</title>
  <style>
    .karte { margin: 0 auto; padding: 8px 12px; font-family: 'Roboto Mono'; }
  </style>
</head>
<body>
  <div class="karte">
    <h1>Willkommen</h1>
    <p>Öffnungszeiten: Mo–Fr 9–18 Uhr, Sa 10–14 Uhr.</p>
  </div>
  <div class="fuss">&copy; 2026</div>
  <script>
    // Zählt die Besuche (nur in diesem Browser).
    const besuche = Number(localStorage.getItem('besuche') || 0) + 1;
    localStorage.setItem('besuche', String(besuche));
    if (besuche > 1) {
      document.querySelector('h1').textContent = 'Willkommen zurück';
    }
  </script>
</body>
</html>
EOF

display=:$((70 + $$ % 20))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
sleep 1
export DISPLAY=$display
XDG_STATE_HOME=$work/state "$program" "$work/index.html" >/dev/null 2>&1 & pid=$!
window=""
for _ in $(seq 1 50); do
  window=$(xdotool search --name 'index\.html' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "no window appeared" >&2; exit 1; }
sleep 1 # the editor takes the focus half a second after start
# The quick-search box lies at the top, from x = 505 to 958 at the designed size.
xdotool mousemove --window "$window" 700 12 click 1
sleep 0.3
xdotool type --delay 60 div
sleep 0.5
python3 scripts/xwindow.py grab "$window" "$out"
python3 scripts/xwindow.py close "$window"
wait "$pid" || true
pid=""
echo "wrote $out"
