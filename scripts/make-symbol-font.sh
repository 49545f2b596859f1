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

# The licence as the package states it: the copyright lines of the fonts and
# the OFL text out of its machine-readable copyright file.
{
  echo "TavrolinSymbols.ttf is cut from Noto Sans Symbols 2 and Noto Sans as"
  echo "Debian's fonts-noto-core package ships them."
  echo
  sed -n '/^Files: \*$/,/^$/p' /usr/share/doc/fonts-noto-core/copyright
  echo
  awk 'BEGIN { RS = "" } /^License: OFL-1.1\n/ { sub(/^[^\n]*\n/, ""); print }' \
      /usr/share/doc/fonts-noto-core/copyright | sed -e 's/^ //' -e 's/^\.$//'
} >"$out/OFL.txt"
ls -l "$out"
