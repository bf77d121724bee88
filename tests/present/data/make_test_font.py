#!/usr/bin/env python3
# Writes kvtest.bdf: the bitmap font the text tests lay out with.  Its
# metrics are chosen so that expected positions can be worked out by hand:
#   cell height 10 = ascent 8 + descent 2, pixel size 8 (internal leading 2)
#   space advances 4, 'i' 2, 'W' 8, '-' 4, the euro sign (U+20AC) 7, every
#   other printable ASCII character 6; ink is a solid block one pixel
#   narrower than the advance from the baseline to the ascent ('g', 'p',
#   'y' also down to the descent); '-' is a 3-pixel bar; the default
#   character (DEFAULT_CHAR 127, drawn for characters the font lacks) is a
#   hollow 5 by 8 box.
import sys

ASCENT, DESCENT, PIXEL = 8, 2, 8

def glyph(code):
    """(advance, bbx width, bbx height, x offset, y offset, rows of bits)"""
    if code == 32:
        return 4, 1, 1, 0, 0, ["0"]
    if code == 127:
        rows = ["11111"] + ["10001"] * 6 + ["11111"]
        return 6, 5, 8, 0, 0, rows
    if code == ord('-'):
        return 4, 3, 1, 0, 3, ["111"]
    if code == 0x20AC:
        return 7, 6, 8, 0, 0, ["111111"] * 8
    adv = {ord('i'): 2, ord('W'): 8}.get(code, 6)
    w = adv - 1
    if chr(code) in "gpy":
        return adv, w, ASCENT + DESCENT, 0, -DESCENT, ["1" * w] * (ASCENT + DESCENT)
    return adv, w, ASCENT, 0, 0, ["1" * w] * ASCENT

def hexrow(bits):
    bits = bits.ljust((len(bits) + 7) // 8 * 8, "0")
    return "".join("%02X" % int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))

codes = list(range(32, 128)) + [0x20AC]
out = ["STARTFONT 2.1",
       "FONT -kavrel-KavrelTest-medium-r-normal--8-80-75-75-c-60-iso10646-1",
       "SIZE 8 75 75",
       "FONTBOUNDINGBOX 8 10 0 -2",
       "STARTPROPERTIES 8",
       'FAMILY_NAME "KavrelTest"',
       'WEIGHT_NAME "Medium"',
       "PIXEL_SIZE %d" % PIXEL,
       "FONT_ASCENT %d" % ASCENT,
       "FONT_DESCENT %d" % DESCENT,
       "AVERAGE_WIDTH 60",
       'CHARSET_REGISTRY "ISO10646"',
       "DEFAULT_CHAR 127",
       "ENDPROPERTIES",
       "CHARS %d" % len(codes)]
for c in codes:
    adv, w, h, xo, yo, rows = glyph(c)
    out += ["STARTCHAR U+%04X" % c, "ENCODING %d" % c, "SWIDTH %d 0" % (adv * 1000 // PIXEL),
            "DWIDTH %d 0" % adv, "BBX %d %d %d %d" % (w, h, xo, yo), "BITMAP"]
    out += [hexrow(r) for r in rows]
    out.append("ENDCHAR")
out.append("ENDFONT")
path = sys.argv[1] if len(sys.argv) > 1 else "kvtest.bdf"
with open(path, "w") as f:
    f.write("\n".join(out) + "\n")
