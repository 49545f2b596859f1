#!/usr/bin/env bash
# Cuts the symbols the boxes show for invisible characters out of Debian's
# Noto fonts into app/box/fonts/TavrolinSymbols.ttf, with the font licence next to
# it. Run after changing the set below; the build itself never needs these
# tools. Stock desktops have no font with the Control Pictures block, so the
# program carries these few glyphs itself.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh fonts

noto=/usr/share/fonts/truetype/noto
out=app/box/fonts

# Noto Sans Symbols 2 holds the Control Pictures and the boxes and circles;
# Noto Sans holds the punctuation and U+FFFD, which Symbols 2 lacks.
#   U+2400-U+2426  Control Pictures: NUL to ESC, SP, DEL, OPEN BOX and the rest
#   U+237D         SHOULDERED OPEN BOX, for a no-break space
#   U+25AF         WHITE VERTICAL RECTANGLE
#   U+25CC         DOTTED CIRCLE, a base for a mark that has none
#   U+2B1A         DOTTED SQUARE, for a character without width
symbols2_set=U+2400-2426,U+237D,U+25AF,U+25CC,U+2B1A
#   U+00B6 PILCROW SIGN, U+00B7 MIDDLE DOT, U+2027 HYPHENATION POINT,
#   U+2038 CARET, U+FFFD REPLACEMENT CHARACTER
sans_set=U+00B6,U+00B7,U+2027,U+2038,U+FFFD

mkdir -p "$out"
# Debian's fontTools lives in the system Python, whatever python3 comes first
# on the PATH.
/usr/bin/python3 - "$noto" "$out" "$symbols2_set" "$sans_set" <<'PY'
import sys
from fontTools import subset
from fontTools.merge import Merger
from fontTools.ttLib import TTFont

noto, out, symbols2_set, sans_set = sys.argv[1:]
family = "Tavrolin Symbols"


def codepoints(spec):
    result = []
    for part in spec.split(","):
        first, _, last = part.removeprefix("U+").partition("-")
        result.extend(range(int(first, 16), int(last or first, 16) + 1))
    return result


def cut(path, spec, target):
    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    options.name_IDs = [0]
    options.notdef_outline = True
    options.glyph_names = False
    font = TTFont(path)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=codepoints(spec))
    subsetter.subset(font)
    font.recalcTimestamp = False
    font.save(target)
    return font


symbols2 = cut(f"{noto}/NotoSansSymbols2-Regular.ttf", symbols2_set,
               f"{out}/.symbols2.ttf")
sans = cut(f"{noto}/NotoSans-Regular.ttf", sans_set, f"{out}/.sans.ttf")
merged = Merger().merge([f"{out}/.symbols2.ttf", f"{out}/.sans.ttf"])

# Noto Sans' vertical metrics, not the deep descent of Symbols 2, so a symbol
# asks for no more line height than the text around it.
hhea, sans_hhea = merged["hhea"], sans["hhea"]
for field in ("ascent", "descent", "lineGap"):
    setattr(hhea, field, getattr(sans_hhea, field))
os2, sans_os2 = merged["OS/2"], sans["OS/2"]
for field in ("sTypoAscender", "sTypoDescender", "sTypoLineGap",
              "usWinAscent", "usWinDescent"):
    setattr(os2, field, getattr(sans_os2, field))

# A modified font goes by a name of its own; the copyright notices stay.
notices = {symbols2["name"].getDebugName(0), sans["name"].getDebugName(0)}
name = merged["name"]
name.names = []
name.setName("; ".join(sorted(notices)), 0, 3, 1, 0x409)
for name_id, value in ((1, family), (2, "Regular"), (3, family + " Regular"),
                       (4, family + " Regular"), (5, "Version 1.000"),
                       (6, family.replace(" ", "") + "-Regular")):
    name.setName(value, name_id, 3, 1, 0x409)
# The sources' dates, so unchanged input gives an unchanged file.
merged.recalcTimestamp = False
for stamp in ("created", "modified"):
    setattr(merged["head"], stamp,
            max(getattr(symbols2["head"], stamp), getattr(sans["head"], stamp)))
merged.save(f"{out}/TavrolinSymbols.ttf")

missing = [hex(c) for c in codepoints(symbols2_set + "," + sans_set)
           if c not in merged.getBestCmap()]
if missing:
    sys.exit("missing from the font: " + ", ".join(missing))
PY
rm -f "$out/.symbols2.ttf" "$out/.sans.ttf"

# The marks fonts: a glyph for each stand-in of app/box/marks.{h,cpp}, read
# from that table, drawing the unit's mark: its name in a frame, its
# picture, or for a space an open box as wide as the space.
/usr/bin/python3 - "$noto" "$out" app/box/marks.h app/box/marks.cpp <<'PY'
import math
import re
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

noto, out, header, table = sys.argv[1:]
sans = TTFont(f"{noto}/NotoSans-Regular.ttf")
bold = TTFont(f"{noto}/NotoSans-Bold.ttf")
symbols2 = TTFont(f"{noto}/NotoSansSymbols2-Regular.ttf")

constants = dict(re.findall(
    r"inline constexpr \w+ (kFirstStandIn|kStandIns) = (0x[0-9A-Fa-f]+|\d+);",
    open(header).read()))
first_stand_in = int(constants["kFirstStandIn"], 0)
stand_ins = int(constants["kStandIns"], 0)
rows = []
for first, last, look, picture, name in re.findall(
        r'\{(0x[0-9A-F]+), (0x[0-9A-F]+), Look::(\w+), (0x[0-9A-F]+|0), '
        r'(?:u"(\w+)"|nullptr)\}', open(table).read()):
    rows.append((int(first, 16), int(last, 16), look, int(picture, 16), name))

# The order of the stand-ins: every marked unit by the table's rows, the
# surrogates moved to the end.
units = [u for f, l, *_ in rows if f != 0xD800 for u in range(f, l + 1)]
units += list(range(0xD800, 0xE000))
assert len(units) == stand_ins, (len(units), stand_ins)
look_of = {u: (look, picture, name) for f, l, look, picture, name in rows
           for u in range(f, l + 1)}

UPM = 1000
CELL = 600          # the pitch of common fixed-pitch fonts, in 1/1000 em
CAP = 714           # Noto Sans' capital height
STROKE = 45
LABEL_SCALE = 0.62
FRAME_BOTTOM, FRAME_TOP = -150, 780


def glyph_of(font, code_point):
    return font.getGlyphSet()[font.getBestCmap()[code_point]]


def rect(pen, x0, y0, x1, y1, outer):
    points = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
    if not outer:
        points.reverse()
    pen.moveTo(points[0])
    for point in points[1:]:
        pen.lineTo(point)
    pen.closePath()


def label(pen, text, shift):
    """The name in a frame; returns the width."""
    advance = sum(glyph_of(bold, ord(c)).width for c in text) * LABEL_SCALE
    width = advance + 220
    rect(pen, shift + 30, FRAME_BOTTOM, shift + width - 30, FRAME_TOP, True)
    rect(pen, shift + 30 + STROKE, FRAME_BOTTOM + STROKE,
         shift + width - 30 - STROKE, FRAME_TOP - STROKE, False)
    middle = (FRAME_BOTTOM + FRAME_TOP) / 2
    x, y = shift + 110, middle - CAP * LABEL_SCALE / 2
    for c in text:
        glyph = glyph_of(bold, ord(c))
        glyph.draw(TransformPen(pen, (LABEL_SCALE, 0, 0, LABEL_SCALE, x, y)))
        x += glyph.width * LABEL_SCALE
    return width


def picture(pen, code_point, shift):
    """The picture, as high as a capital; returns the width."""
    font = symbols2 if code_point in symbols2.getBestCmap() and \
        code_point not in sans.getBestCmap() else sans
    glyph = glyph_of(font, code_point)
    bounds = TTGlyphPen(None)
    glyph.draw(bounds)
    box = bounds.glyph()
    box.recalcBounds(None)
    scale = min(max(CAP / max(1, box.yMax - max(0, box.yMin)), 1.0), 2.5)
    glyph.draw(TransformPen(pen, (scale, 0, 0, scale, shift, 0)))
    return glyph.width * scale


def space(pen, unit, shift):
    """An open box as wide as the space; returns the width."""
    natural = {0x1680: 260, 0x3000: 1000}
    cmap = sans.getBestCmap()
    width = sans["hmtx"][cmap[unit]][0] if unit in cmap else natural[unit]
    width = max(width, 250)
    left, right = shift + 30, shift + width - 30
    top = 330
    points = [(left, -60), (left, top), (left + STROKE, top),
              (left + STROKE, -60 + STROKE), (right - STROKE, -60 + STROKE),
              (right - STROKE, top), (right, top), (right, -60)]
    pen.moveTo(points[0])
    for point in points[1:]:
        pen.lineTo(point)
    pen.closePath()
    return width


def draw(unit, cells):
    """The glyph of `unit`'s mark and its advance; in cells, centred."""
    look, picture_point, name = look_of[unit]
    paint = {"label": lambda pen, shift: label(pen, name or format(unit, "X"),
                                                shift),
             "picture": lambda pen, shift: picture(pen, picture_point, shift),
             "space": lambda pen, shift: space(pen, unit, shift)}[look]
    width = paint(TTGlyphPen(None), 0)
    advance = math.ceil(width)
    if cells:
        advance = CELL * max(1, math.ceil(width / CELL - 0.05))
    pen = TTGlyphPen(None)
    paint(pen, (advance - width) / 2)
    return pen.glyph(), advance


def build(family, cells, path):
    glyphs, metrics, cmap, names_of_look = {}, {}, {}, {}
    empty = TTGlyphPen(None).glyph()
    glyphs[".notdef"], metrics[".notdef"] = empty, (0, 0)
    for place, unit in enumerate(units):
        key = look_of[unit] if look_of[unit][0] == "picture" else unit
        if key not in names_of_look:
            name = f"mark{len(names_of_look):04d}"
            glyph, advance = draw(unit, cells)
            glyphs[name], metrics[name] = glyph, (advance, 0)
            names_of_look[key] = name
        cmap[first_stand_in + place] = names_of_look[key]
    builder = FontBuilder(UPM, isTTF=True)
    builder.setupGlyphOrder(list(glyphs))
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    for name, glyph in glyphs.items():
        glyph.recalcBounds(builder.font["glyf"])
        metrics[name] = (metrics[name][0],
                         getattr(glyph, "xMin", 0) if glyph.numberOfContours else 0)
    builder.setupHorizontalMetrics(metrics)
    # Lower than any text font, so a row with a mark is no higher.
    builder.setupHorizontalHeader(ascent=700, descent=-200)
    notice = sans["name"].getDebugName(0)
    builder.setupNameTable({
        "copyright": notice, "familyName": family, "styleName": "Regular",
        "uniqueFontIdentifier": family + " Regular",
        "fullName": family + " Regular", "version": "Version 1.000",
        "psName": family.replace(" ", "") + "-Regular"})
    builder.setupOS2(sTypoAscender=700, sTypoDescender=-200, sTypoLineGap=0,
                     usWinAscent=700, usWinDescent=200)
    builder.setupPost()
    builder.font["head"].created = sans["head"].created
    builder.font["head"].modified = sans["head"].modified
    builder.font.recalcTimestamp = False
    builder.save(path)


build("Tavrolin Marks", False, f"{out}/TavrolinMarks.ttf")
build("Tavrolin Marks Cells", True, f"{out}/TavrolinMarksCells.ttf")
PY

# The licence as the package states it: the copyright lines of the fonts and
# the OFL text out of its machine-readable copyright file.
{
  echo "TavrolinSymbols.ttf is cut from Noto Sans Symbols 2 and Noto Sans as"
  echo "Debian's fonts-noto-core package ships them. TavrolinMarks.ttf and"
  echo "TavrolinMarksCells.ttf are drawn from the same glyphs: names set in"
  echo "Noto Sans Bold within frames, and pictures from both fonts."
  echo
  sed -n '/^Files: \*$/,/^$/p' /usr/share/doc/fonts-noto-core/copyright
  echo
  awk 'BEGIN { RS = "" } /^License: OFL-1.1\n/ { sub(/^[^\n]*\n/, ""); print }' \
      /usr/share/doc/fonts-noto-core/copyright | sed -e 's/^ //' -e 's/^\.$//'
} >"$out/OFL.txt"
ls -l "$out"
