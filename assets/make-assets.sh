#!/usr/bin/env bash
# Regenerates every embedded picture in assets/ and then checks each one by
# decoding it (tools/check-assets.py).  Exits non-zero if any picture is off.
#
#   assets/make-assets.sh            regenerate, then check
#   assets/make-assets.sh --check    check the committed files only
#
# Needs ImageMagick 6 (CONVERT overrides the binary; the default is the
# Debian one, /usr/bin/convert), python3 and the WenQuanYi Micro Hei font
# (fonts-wqy-microhei) for the menu label.  The output is deterministic:
# every run writes the same bytes with the same tool versions.
set -euo pipefail

ASSETS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$ASSETS")
CONVERT=${CONVERT:-/usr/bin/convert}
export CONVERT

die() { printf 'make-assets: error: %s\n' "$*" >&2; exit 1; }

check() { python3 "$ROOT/tools/check-assets.py" "$ASSETS"; }

if [ "${1:-}" = "--check" ]; then
  check
  exit
fi

"$CONVERT" -version 2>/dev/null | grep -q '^Version: ImageMagick' \
  || die "$CONVERT is not ImageMagick (apt-get install imagemagick)"
FONT=$(fc-list ':family=WenQuanYi Micro Hei' file | sed -n 's/:[[:space:]]*$//p' | head -n 1)
[ -f "$FONT" ] || die "font WenQuanYi Micro Hei not found (apt-get install fonts-wqy-microhei)"

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# Every JPEG: no metadata but the JFIF header, three YCbCr components at full
# chroma resolution (4:4:4), even for grey pictures.
JPEG_OUT=(-strip -type TrueColor -colorspace sRGB -sampling-factor 1x1)
# Writes a picture as JPEG: baseline|progressive, quality, input..., output.
jpeg() {
  local coding=$1 quality=$2 out=${*: -1} interlace
  local args=("${@:3:$#-3}")
  case $coding in
    baseline) interlace=none ;;
    progressive) interlace=JPEG ;;
    *) die "unknown coding $coding" ;;
  esac
  "$CONVERT" "${args[@]}" "${JPEG_OUT[@]}" -interlace "$interlace" -quality "$quality" "$TMP/$out"
  mv "$TMP/$out" "$ASSETS/$out"
}

YELLOW='rgb(255,255,0)'
CYAN='rgb(0,255,255)'
# The menu face must hold no pixel of exactly the button's transparent colour
# (pure yellow), so its yellow carries a little blue; the check decodes it.
MENU_YELLOW='rgb(255,255,8)'
INK='rgb(24,24,24)'

# --- window background, also the default skin -------------------------------
jpeg progressive 100 -size 200x260 'xc:rgb(9,9,9)' background.jpg

# --- skins -------------------------------------------------------------------
jpeg progressive 100 -size 200x260 'xc:rgb(7,202,250)'   skin-skyblue.jpg
jpeg progressive 100 -size 200x260 'xc:rgb(246,233,7)'   skin-gold.jpg
jpeg progressive 100 -size 200x260 'xc:rgb(57,168,30)'   skin-green.jpg
jpeg progressive 100 -size 200x260 'xc:rgb(252,251,247)' skin-white.jpg

# Blue to yellow through grey: one exact colour per row, written as a PPM so
# that no resampling touches the rows before they are encoded.  The row
# formula is shared with the checker.
python3 - "$TMP/blueyellow.ppm" "$ROOT/tools" <<'PY'
import importlib.util, sys
found = importlib.util.spec_from_file_location("check_assets", sys.argv[2] + "/check-assets.py")
mod = importlib.util.module_from_spec(found)
found.loader.exec_module(mod)
w, h = 200, 260
with open(sys.argv[1], "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h))
    for y in range(h):
        f.write(bytes(mod.gradient_row(y, h)) * w)
PY
jpeg baseline 100 "$TMP/blueyellow.ppm" skin-blueyellow.jpg

# --- button faces --------------------------------------------------------------
jpeg baseline 100 -size 30x30 "xc:$YELLOW" play-normal.jpg
jpeg baseline 100 -size 30x30 "xc:$CYAN"   play-pressed.jpg

# Arrowheads: a solid triangle, its point one pixel row per step.
RIGHT='polygon 9,2 16,6 9,10'
LEFT='polygon 15,2 8,6 15,10'
face() {  # width height background draw-primitive output
  jpeg baseline 100 -size "$1x$2" "xc:$3" -fill black +antialias -draw "$4" "$5"
}
face 25 12 "$YELLOW" "$RIGHT" next-normal.jpg
face 26 13 "$CYAN"   "$RIGHT" next-pressed.jpg
face 25 13 "$YELLOW" "$LEFT"  prev-normal.jpg
face 25 13 "$CYAN"   "$LEFT"  prev-pressed.jpg

label() {  # background output
  jpeg baseline 100 -size 26x13 "xc:$1" -font "$FONT" -pointsize 11 -fill "$INK" \
    -gravity center -annotate +0+0 '菜单' "$2"
}
label "$MENU_YELLOW" menu-normal.jpg
label "$CYAN"        menu-pressed.jpg

# --- cover: a lake among hills at sunset ---------------------------------------
"$CONVERT" \( -size 705x362 'gradient:#3f7fcf-#ffd9a0' -background '#1f4f7f' -extent 705x497 \) \
  \( -size 705x497 xc:none -fill '#ffe9a070' -draw 'circle 505,215 505,120' -blur 0x20 \
     -fill '#fff6c8' -draw 'circle 505,215 505,165' \) -composite \
  -fill '#eef3fa' -draw 'ellipse 150,90 70,16 0,360' -draw 'ellipse 205,80 55,20 0,360' \
  -draw 'ellipse 250,95 60,13 0,360' -draw 'ellipse 600,60 45,10 0,360' \
  -draw 'ellipse 640,52 40,13 0,360' \
  -fill '#8fa6b8' -draw "path 'M 0,290 C 80,230 150,230 230,270 C 300,300 360,200 470,215 C 560,228 620,280 705,250 L 705,362 L 0,362 Z'" \
  -fill '#5e8a5a' -draw "path 'M 0,320 C 100,270 200,280 300,315 C 400,345 480,280 600,270 C 650,266 690,280 705,285 L 705,362 L 0,362 Z'" \
  -fill '#3d6b3a' -draw "path 'M 0,345 C 60,325 140,325 230,350 C 260,358 280,362 290,362 L 0,362 Z'" \
  -draw "path 'M 400,362 C 480,335 560,320 705,330 L 705,362 Z'" \
  \( -size 705x135 'gradient:#6fa0cf-#1f4f7f' \) -geometry +0+362 -composite \
  -fill '#ffeeb080' -draw 'rectangle 470,370 540,373' -draw 'rectangle 480,382 530,384' \
  -draw 'rectangle 488,395 522,397' -draw 'rectangle 495,409 515,410' \
  -fill '#2f5a2c' -draw 'polygon 40,346 52,296 64,346' -draw 'polygon 70,350 84,286 98,350' \
  -draw 'polygon 610,338 620,296 630,338' -draw 'polygon 632,336 645,284 658,336' \
  -fill '#c8b98a' -draw "path 'M 0,497 L 0,440 C 70,445 140,465 190,497 Z'" \
  -flatten "$TMP/cover.ppm"
jpeg baseline 90 "$TMP/cover.ppm" cover.jpg

# --- icon: a blue pair of quavers on white, 32 x 32, 32 bits per pixel --------
# ImageMagick draws it; the ICO container is packed here so that the entry is
# exactly one uncompressed 32-bit DIB with its AND mask.
"$CONVERT" -size 32x32 xc:white -fill 'rgb(24,84,204)' -stroke none \
  -draw 'translate 9,25 rotate -20 ellipse 0,0 5.2,3.8 0,360' \
  -draw 'translate 23,22 rotate -20 ellipse 0,0 5.2,3.8 0,360' \
  -draw 'rectangle 12.5,6 14.5,24' -draw 'rectangle 26.5,3 28.5,21' \
  -draw 'polygon 12.5,6 28.5,3 28.5,8 12.5,11' \
  -alpha set -depth 8 "rgba:$TMP/icon.rgba"
python3 - "$TMP/icon.rgba" "$ASSETS/icon.ico" <<'PY'
import struct, sys
w = h = 32
rgba = open(sys.argv[1], "rb").read()
assert len(rgba) == w * h * 4, len(rgba)
pixels = bytearray()
for y in reversed(range(h)):          # a DIB is stored bottom-up, as BGRA
    for x in range(w):
        r, g, b, a = rgba[(y * w + x) * 4:(y * w + x) * 4 + 4]
        pixels += bytes((b, g, r, a))
mask = bytes(((w + 31) // 32) * 4 * h)  # AND mask: all opaque
dib = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
image = dib + bytes(pixels) + mask
header = struct.pack("<HHH", 0, 1, 1)
entry = struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 6 + 16)
with open(sys.argv[2], "wb") as f:
    f.write(header + entry + image)
PY

check
