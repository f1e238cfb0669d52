#!/usr/bin/env bash
# Opens a chart written by kelvaro-run --plot in headless Chromium, as a reader's browser would: the
# SVG must parse without an error, load as an image and draw something besides its white page.
# Leaves a screenshot beside the chart. Usage: scripts/check_chart.sh [CHART.svg] (default: the demo's).
source "$(dirname "$0")/lib.sh"
chart=$(realpath "${1:-$KELVARO_ROOT/build/demo/chart.svg}")
[ -f "$chart" ] || { echo "no chart at $chart (run scripts/demo.sh first)"; exit 2; }
apt_install chromium fonts-dejavu-core

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
browse() {
  # As root Chromium runs only without its sandbox; its chatter about the missing session bus is noise.
  timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$work/profile" "$@" \
    2>"$work/chromium.log"
}

# 1. The document parses: a broken SVG comes back as Chromium's error page.
browse --dump-dom "file://$chart" >"$work/dom.txt" || { cat "$work/chromium.log"; exit 1; }
if grep -q "parsererror" "$work/dom.txt" || ! grep -q "<svg" "$work/dom.txt"; then
  echo "FAILED: the browser reports an error in $chart:"
  sed -e 's/<[^>]*>/ /g' "$work/dom.txt" | tr -s ' \n' ' ' | cut -c1-400
  exit 1
fi

# 2. It loads as an image and draws: a page paints it on a canvas and counts the pixels that are not
#    white, or reports that the image did not load.
{
  echo '<!doctype html><html><body><pre id="out">pending</pre><script>'
  echo 'const image = new Image();'
  echo 'image.onerror = () => { document.getElementById("out").textContent = "error: the chart did not load"; };'
  echo 'image.onload = () => {'
  echo '  const canvas = document.createElement("canvas");'
  echo '  canvas.width = image.naturalWidth; canvas.height = image.naturalHeight;'
  echo '  const context = canvas.getContext("2d");'
  echo '  context.fillStyle = "#ffffff"; context.fillRect(0, 0, canvas.width, canvas.height);'
  echo '  context.drawImage(image, 0, 0);'
  echo '  const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;'
  echo '  let ink = 0;'
  echo '  for (let i = 0; i < pixels.length; i += 4) if (pixels[i] < 235 || pixels[i + 1] < 235 || pixels[i + 2] < 235) ++ink;'
  echo '  document.getElementById("out").textContent = "loaded " + canvas.width + " " + canvas.height + " " + ink;'
  echo '};'
  printf 'image.src = "data:image/svg+xml;base64,%s";\n' "$(base64 -w0 "$chart")"
  echo '</script></body></html>'
} >"$work/page.html"
browse --dump-dom --virtual-time-budget=10000 "file://$work/page.html" >"$work/page.txt" || { cat "$work/chromium.log"; exit 1; }
result=$(grep -o 'loaded [0-9]* [0-9]* [0-9]*\|error: [^<]*' "$work/page.txt" | head -1)
read -r word width height ink <<<"$result"
if [ "$word" != "loaded" ]; then
  echo "FAILED: ${result:-the page did not report}"
  exit 1
fi
total=$((width * height))
if [ "$total" -eq 0 ] || [ $((ink * 100)) -lt "$total" ]; then
  echo "FAILED: the chart is blank ($ink of $total pixels drawn)"
  exit 1
fi

# 3. A screenshot for a person to look at.
shot="${chart%.svg}.png"
browse --window-size="$width,$height" --screenshot="$shot" "file://$chart" >/dev/null || { cat "$work/chromium.log"; exit 1; }
echo "chart ok: $width x $height, $((ink * 100 / total))% of the pixels drawn; screenshot $shot"
