#!/usr/bin/env python3
"""Writes a small TrueType font for the font tests, with fontTools.

make_test_font.py OUTPUT.ttf FAMILY [--static] [--postscript-prefix PREFIX]
                  [--file-postscript-name NAME]

By default a variable font as desktops install Inter 4: one file, a weight
axis from 100 to 900 and named instances Thin, Extra Light, Light, Regular,
Medium, Semi Bold and Bold, no static faces. The instances carry no
PostScript names of their own unless --postscript-prefix is given (then
PREFIX-Bold and so on). --static writes one Regular face instead. Every
glyph is a bar whose stem grows with the weight, so an instance drawn shows
which weight it is.
"""
import argparse

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._g_v_a_r import TupleVariation

INSTANCES = [("Thin", 100), ("Extra Light", 200), ("Light", 300), ("Regular", 400),
             ("Medium", 500), ("Semi Bold", 600), ("Bold", 700)]
STEM_AT_DEFAULT = 80
STEM_GROWTH = 240  # from the default (400) to the heaviest (900)


def bar(stem):
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 700))
    pen.lineTo((50 + stem, 700))
    pen.lineTo((50 + stem, 0))
    pen.closePath()
    return pen.glyph()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("family")
    parser.add_argument("--static", action="store_true")
    parser.add_argument("--postscript-prefix")
    parser.add_argument("--file-postscript-name")
    args = parser.parse_args()

    digits = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"]
    letters = [chr(c) for c in range(ord("A"), ord("Z") + 1)] + \
        [chr(c) for c in range(ord("a"), ord("z") + 1)]
    order = [".notdef", "space", "period", "underscore"] + letters + digits
    cmap = {32: "space", ord("."): "period", ord("_"): "underscore"}
    cmap.update({ord(c): c for c in letters})
    cmap.update({ord("0") + i: name for i, name in enumerate(digits)})

    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    glyphs = {name: bar(STEM_AT_DEFAULT) for name in order}
    glyphs["space"] = TTGlyphPen(None).glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (600, 50) for name in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    compact = args.family.replace(" ", "")
    names = {
        "familyName": args.family,
        "styleName": "Regular",
        "uniqueFontIdentifier": compact + "-Regular",
        "fullName": args.family + " Regular",
        "psName": args.file_postscript_name or compact + "-Regular",
    }
    fb.setupNameTable(names)
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200, usWeightClass=400)
    fb.setupPost()
    if not args.static:
        instances = []
        for name, weight in INSTANCES:
            instance = {"stylename": name, "location": {"wght": weight}}
            if args.postscript_prefix:
                instance["postscriptfontname"] = "%s-%s" % (args.postscript_prefix,
                                                            name.replace(" ", ""))
            instances.append(instance)
        fb.setupFvar([("wght", 100, 400, 900, "Weight")], instances)
        # Each bar's right edge moves with the weight: thinner below the
        # default, thicker above it.
        grow = [(0, 0), (0, 0), (STEM_GROWTH, 0), (STEM_GROWTH, 0), None, None, None, None]
        shrink = [(0, 0), (0, 0), (-STEM_AT_DEFAULT + 10, 0), (-STEM_AT_DEFAULT + 10, 0),
                  None, None, None, None]
        variations = {}
        for name in order:
            if name == "space":
                variations[name] = []
                continue
            variations[name] = [TupleVariation({"wght": (0, 1.0, 1.0)}, grow),
                                TupleVariation({"wght": (-1.0, -1.0, 0)}, shrink)]
        fb.setupGvar(variations)
    fb.save(args.output)


if __name__ == "__main__":
    main()
