#!/usr/bin/env python3
"""Checks the embedded pictures: container, JPEG coding and decoded pixels.

    tools/check-assets.py [ASSETS_DIR]

Reads the JPEG markers itself (JFIF header, SOF type, precision, components
and their sampling factors), cross-checks the coding with ImageMagick's
identify, decodes every picture with ImageMagick's convert ($CONVERT, default
/usr/bin/convert) and tests its pixels.  Prints one line per file and exits 1
if anything is off.
"""

import os
import struct
import subprocess
import sys

CONVERT = os.environ.get("CONVERT", "/usr/bin/convert")
IDENTIFY = os.environ.get("IDENTIFY", os.path.join(os.path.dirname(CONVERT), "identify"))

YELLOW = (255, 255, 0)
MENU_YELLOW = (255, 255, 8)
CYAN = (0, 255, 255)
OUTLINE = (255, 0, 255)  # the window-outline colour no skin pixel may come near
OUTLINE_DISTANCE = 192

GRADIENT_TOP, GRADIENT_MID, GRADIENT_BOTTOM = (0, 0, 126), (63, 63, 63), (127, 128, 0)


def gradient_row(y, height):
    """The colour of row y of the blue-yellow skin: linear from the top row to
    mid-height and from there to the bottom row, rounded half up."""
    t = 2.0 * y / (height - 1)
    a, b = (GRADIENT_TOP, GRADIENT_MID) if t <= 1 else (GRADIENT_MID, GRADIENT_BOTTOM)
    if t > 1:
        t -= 1
    return tuple(int(p + (q - p) * t + 0.5) for p, q in zip(a, b))


class Bad(Exception):
    pass


def expect(cond, what):
    if not cond:
        raise Bad(what)


# --- JPEG structure ----------------------------------------------------------

def jpeg_markers(data):
    """The header of a JPEG file: its segments up to and including SOS, and
    the number of scans in the whole file."""
    expect(data[:2] == b"\xff\xd8", "no SOI marker")
    at, segments, scans = 2, [], 0
    while True:
        expect(at + 2 <= len(data), "cut short before EOI")
        expect(data[at] == 0xFF, "marker expected at byte %d" % at)
        marker = data[at + 1]
        if marker == 0xD9:
            expect(at + 2 == len(data), "bytes after EOI")
            return segments, scans
        expect(at + 4 <= len(data), "cut short before EOI")
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        expect(length >= 2 and at + 2 + length <= len(data), "bad segment length")
        segments.append((marker, data[at + 4:at + 2 + length]))
        at += 2 + length
        if marker == 0xDA:
            scans += 1
            while True:  # entropy-coded data runs to the next real marker
                expect(at + 1 < len(data), "scan runs past the end")
                if data[at] == 0xFF and data[at + 1] != 0 and not 0xD0 <= data[at + 1] <= 0xD7:
                    break
                at += 1


def jpeg_info(data):
    segments, scans = jpeg_markers(data)
    expect(segments and segments[0][0] == 0xE0 and segments[0][1][:5] == b"JFIF\0",
           "first segment is not the JFIF APP0 header")
    extra = [hex(m) for m, _ in segments[1:] if 0xE0 <= m <= 0xEF or m == 0xFE]
    expect(not extra, "metadata segments left in: %s" % ", ".join(extra))
    frames = [(m, body) for m, body in segments if m in range(0xC0, 0xD0) and m not in (0xC4, 0xC8, 0xCC)]
    expect(len(frames) == 1, "expected one SOF segment, found %d" % len(frames))
    marker, body = frames[0]
    precision, height, width, count = struct.unpack(">BHHB", body[:6])
    comps = [tuple(body[6 + 3 * i:9 + 3 * i]) for i in range(count)]
    coding = {0xC0: "baseline", 0xC2: "progressive"}.get(marker, "SOF%d" % (marker - 0xC0))
    return {
        "coding": coding, "precision": precision, "width": width, "height": height,
        "sampling": ["%dx%d" % (c[1] >> 4, c[1] & 15) for c in comps], "scans": scans,
    }


def run(args):
    try:
        return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        raise Bad("%s failed: %s" % (args[0], getattr(e, "stderr", b"") or e))


def identify_interlace(path):
    for line in run([IDENTIFY, "-verbose", path]).decode("utf-8", "replace").splitlines():
        if line.strip().startswith("Interlace:"):
            return line.split(":", 1)[1].strip()
    raise Bad("identify printed no Interlace line")


class Picture:
    def __init__(self, path, width, height):
        self.width, self.height = width, height
        self.rgb = run([CONVERT, path, "-depth", "8", "rgb:-"])
        expect(len(self.rgb) == width * height * 3, "decoded to %d bytes" % len(self.rgb))

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def pixels(self):
        for y in range(self.height):
            for x in range(self.width):
                yield x, y, self.at(x, y)


def off(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


def dark(c):
    return max(c) < 80


# --- content checks ------------------------------------------------------------

def flat(colour, tolerance):
    def check(pic):
        for x, y, c in pic.pixels():
            expect(off(c, colour) <= tolerance, "pixel (%d,%d) is %s, not %s +-%d" % (x, y, c, colour, tolerance))
    return check


def gradient(tolerance):
    expect(gradient_row(0, 260) == GRADIENT_TOP and gradient_row(259, 260) == GRADIENT_BOTTOM,
           "gradient end rows are wrong")

    def check(pic):
        for x, y, c in pic.pixels():
            want = gradient_row(y, pic.height)
            expect(off(c, want) <= tolerance, "pixel (%d,%d) is %s, row wants %s +-%d" % (x, y, c, want, tolerance))
    return check


def far_from_outline(pic):
    for x, y, c in pic.pixels():
        expect(off(c, OUTLINE) >= OUTLINE_DISTANCE,
               "pixel (%d,%d) %s is within %d of the outline colour" % (x, y, c, OUTLINE_DISTANCE))


def corners_are(colour, tolerance=6):
    def check(pic):
        for x in (0, pic.width - 1):
            for y in (0, pic.height - 1):
                c = pic.at(x, y)
                expect(off(c, colour) <= tolerance, "corner (%d,%d) is %s, not %s" % (x, y, c, colour))
    return check


def dark_mask(pic, width, height):
    return [[dark(pic.at(x, y)) for x in range(width)] for y in range(height)]


def arrowhead(direction):
    """A solid dark triangle whose columns grow shorter towards its point."""
    def check(pic):
        mask = dark_mask(pic, pic.width, pic.height)
        columns = [sum(mask[y][x] for y in range(pic.height)) for x in range(pic.width)]
        used = [x for x, n in enumerate(columns) if n]
        expect(len(used) >= 5, "no arrowhead: %d dark columns" % len(used))
        heights = [columns[x] for x in range(used[0], used[-1] + 1)]
        expect(all(heights), "the arrowhead has a gap")
        if direction == "left":
            heights.reverse()
        expect(all(a >= b for a, b in zip(heights, heights[1:])) and heights[0] >= heights[-1] + 4,
               "dark columns %s do not narrow to a point on the %s" % (heights, direction))
        top = min(y for y in range(pic.height) if any(mask[y]))
        bottom = max(y for y in range(pic.height) if any(mask[y]))
        expect(top >= 1 and bottom <= pic.height - 2 and used[0] >= 1 and used[-1] <= pic.width - 2,
               "the arrowhead touches the edge")
    return check


def label(pic):
    """Two characters: dark strokes in both halves of the face."""
    half = pic.width // 2
    left = sum(dark(c) for x, y, c in pic.pixels() if x < half)
    right = sum(dark(c) for x, y, c in pic.pixels() if x >= half)
    expect(left >= 8 and right >= 8, "dark stroke pixels: %d left, %d right" % (left, right))


def without(colour):
    def check(pic):
        hits = [(x, y) for x, y, c in pic.pixels() if c == colour]
        expect(not hits, "%d pixels are exactly %s, first %s" % (len(hits), colour, hits[:1]))
    return check


def landscape(pic):
    colours = {c for _, _, c in pic.pixels()}
    expect(len(colours) > 2000, "only %d colours: not an illustration" % len(colours))
    sky = pic.at(pic.width // 4, 5)
    expect(sky[2] > sky[0] + 40, "the top is not sky blue: %s" % (sky,))
    expect(max(sum(c) for _, _, c in pic.pixels()) > 3 * 235, "no bright sun")
    greens = sum(1 for _, y, c in pic.pixels() if pic.height // 2 <= y and c[1] > c[0] + 15 and c[1] > c[2])
    expect(greens > 5000, "no green hills (%d green pixels)" % greens)
    water = pic.at(pic.width // 3, pic.height - 30)
    expect(water[2] > water[0] + 40, "no water at the bottom: %s" % (water,))


# --- ICO -----------------------------------------------------------------------

def check_icon(path):
    data = open(path, "rb").read()
    expect(len(data) == 4286, "%d bytes, not 4286" % len(data))
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    expect((reserved, kind, count) == (0, 1, 1), "ICONDIR is %s, not (0, 1, 1)" % ((reserved, kind, count),))
    w, h, colours, res, planes, bpp, size, offset = struct.unpack("<BBBBHHII", data[6:22])
    expect((w, h, colours, res, planes, bpp) == (32, 32, 0, 0, 1, 32),
           "entry is %s" % ((w, h, colours, res, planes, bpp),))
    expect((size, offset) == (4264, 22), "entry size/offset %d/%d" % (size, offset))
    expect(data[22:30] != b"\x89PNG\r\n\x1a\n", "PNG-compressed entry")
    hdr = struct.unpack("<IiiHHIIiiII", data[22:62])
    expect(hdr[:6] == (40, 32, 64, 1, 32, 0), "BITMAPINFOHEADER %s" % (hdr[:6],))
    bgra, mask = data[62:62 + 4096], data[62 + 4096:]
    expect(len(mask) == 128, "AND mask of %d bytes" % len(mask))
    px = [tuple(bgra[i:i + 4]) for i in range(0, 4096, 4)]  # (b, g, r, a), bottom row first
    expect(all(p[3] == 255 for p in px), "not every pixel is opaque")
    expect(not any(mask), "AND mask hides pixels")
    for i in (0, 31, 32 * 31, 32 * 32 - 1):
        expect(px[i][:3] == (255, 255, 255), "corner pixel %d is %s, not white" % (i, px[i][:3]))
    blue = sum(1 for b, g, r, _ in px if b >= 150 and r <= 100 and b > g + 40)
    expect(blue >= 60, "only %d blue pixels" % blue)
    return "ICO 1 x 32x32 32bpp, %d blue pixels" % blue


# --- the table of assets ---------------------------------------------------------

SKIN = (200, 260)

JPEGS = [
    # file, (width, height), coding, checks
    ("background.jpg", SKIN, "progressive", [flat((9, 9, 9), 1), far_from_outline]),
    ("skin-blueyellow.jpg", SKIN, "baseline", [gradient(2), far_from_outline]),
    ("skin-skyblue.jpg", SKIN, "progressive", [flat((7, 202, 250), 2), far_from_outline]),
    ("skin-gold.jpg", SKIN, "progressive", [flat((246, 233, 7), 2), far_from_outline]),
    ("skin-green.jpg", SKIN, "progressive", [flat((57, 168, 30), 2), far_from_outline]),
    ("skin-white.jpg", SKIN, "progressive", [flat((252, 251, 247), 2), far_from_outline]),
    ("cover.jpg", (705, 497), "baseline", [landscape]),
    ("play-normal.jpg", (30, 30), "baseline", [flat(YELLOW, 1)]),
    ("play-pressed.jpg", (30, 30), "baseline", [flat(CYAN, 1)]),
    ("next-normal.jpg", (25, 12), "baseline", [corners_are(YELLOW), arrowhead("right")]),
    ("next-pressed.jpg", (26, 13), "baseline", [corners_are(CYAN), arrowhead("right")]),
    ("prev-normal.jpg", (25, 13), "baseline", [corners_are(YELLOW), arrowhead("left")]),
    ("prev-pressed.jpg", (25, 13), "baseline", [corners_are(CYAN), arrowhead("left")]),
    ("menu-normal.jpg", (26, 13), "baseline", [corners_are(MENU_YELLOW), label, without(YELLOW)]),
    ("menu-pressed.jpg", (26, 13), "baseline", [corners_are(CYAN), label]),
]

# Faces that must carry the same drawing: (normal, pressed, how many pixels of
# the shared area may differ in their dark masks).
PAIRS = [
    ("next-normal.jpg", "next-pressed.jpg", 0),
    ("prev-normal.jpg", "prev-pressed.jpg", 0),
    ("menu-normal.jpg", "menu-pressed.jpg", 4),
]


def check_jpeg(path, size, coding, checks):
    data = open(path, "rb").read()
    info = jpeg_info(data)
    expect((info["width"], info["height"]) == size, "%dx%d, not %dx%d" % (info["width"], info["height"], *size))
    expect(info["coding"] == coding, "%s, not %s" % (info["coding"], coding))
    expect(info["precision"] == 8, "%d bits per sample" % info["precision"])
    expect(info["sampling"] == ["1x1"] * 3, "components/sampling %s, not three at 1x1" % info["sampling"])
    expect((info["scans"] > 1) == (coding == "progressive"), "%d scans" % info["scans"])
    interlace = identify_interlace(path)
    expect(interlace == {"baseline": "None", "progressive": "JPEG"}[coding], "identify says Interlace: %s" % interlace)
    pic = Picture(path, *size)
    for check in checks:
        check(pic)
    return pic, "%dx%d %s, %d scan(s), %d bytes" % (*size, coding, info["scans"], len(data))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    assets = argv[1] if len(argv) > 1 else os.path.join(here, "..", "assets")
    failures, pictures = 0, {}

    def report(name, fn):
        nonlocal failures
        try:
            print("ok    %-20s %s" % (name, fn()))
        except (Bad, OSError) as e:
            failures += 1
            print("FAIL  %-20s %s" % (name, e))

    for name, size, coding, checks in JPEGS:
        def one(name=name, size=size, coding=coding, checks=checks):
            pictures[name], text = check_jpeg(os.path.join(assets, name), size, coding, checks)
            return text
        report(name, one)

    for a, b, allowed in PAIRS:
        def same(a=a, b=b, allowed=allowed):
            expect(a in pictures and b in pictures, "a face failed above")
            pa, pb = pictures[a], pictures[b]
            w, h = min(pa.width, pb.width), min(pa.height, pb.height)
            ma, mb = dark_mask(pa, w, h), dark_mask(pb, w, h)
            differ = sum(ma[y][x] != mb[y][x] for y in range(h) for x in range(w))
            expect(differ <= allowed, "drawings differ in %d pixels" % differ)
            return "same drawing (%d pixels differ)" % differ
        report("%s ~ %s" % (a.split("-")[0], "pressed"), same)

    report("icon.ico", lambda: check_icon(os.path.join(assets, "icon.ico")))

    if failures:
        print("%d check(s) failed" % failures)
        return 1
    print("all assets ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
