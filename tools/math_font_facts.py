"""Prints the MATH constants and glyph facts of the built-in math faces, read with fontTools.

Usage: math_font_facts.py [fira|stix] [CHAR...]

The math layout tests (tests/cpp/math_*_test.cpp) compare the typesetter's boxes with hand
calculations from these numbers; they are read here by a second reader so that the tests do not
take the typesetter's own reading of the fonts on trust. Bounds are those of every outline point,
control points included, in font units.
"""
import importlib.util
import pathlib
import sys

from fontTools.pens.boundsPen import ControlBoundsPen
from fontTools.ttLib import TTFont

FACES = {
    "fira": ("mplhep_data", "fonts/firamath/FiraMath-Regular.otf"),
    "stix": ("ziamath", "fonts/STIXTwoMath-Regular.ttf"),
}

CONSTANTS = [
    "ScriptPercentScaleDown", "ScriptScriptPercentScaleDown", "DisplayOperatorMinHeight",
    "AxisHeight", "SubscriptShiftDown", "SubscriptTopMax", "SubscriptBaselineDropMin",
    "SuperscriptShiftUp", "SuperscriptBottomMin", "SuperscriptBaselineDropMax",
    "SubSuperscriptGapMin", "SuperscriptBottomMaxWithSubscript", "SpaceAfterScript",
    "UpperLimitGapMin", "UpperLimitBaselineRiseMin", "LowerLimitGapMin",
    "LowerLimitBaselineDropMin", "FractionNumeratorShiftUp", "FractionDenominatorShiftDown",
    "FractionNumeratorGapMin", "FractionRuleThickness", "FractionDenominatorGapMin",
    "RadicalVerticalGap", "RadicalRuleThickness", "RadicalExtraAscender",
    "RadicalKernBeforeDegree", "RadicalKernAfterDegree", "RadicalDegreeBottomRaisePercent",
]


def face_path(name):
    package, relative = FACES[name]
    spec = importlib.util.find_spec(package)
    for root in spec.submodule_search_locations:
        path = pathlib.Path(root, relative)
        if path.is_file():
            return path
    raise SystemExit(f"{relative} not found in {package}")


def bounds(font, glyph_name):
    pen = ControlBoundsPen(font.getGlyphSet())
    font.getGlyphSet()[glyph_name].draw(pen)
    return pen.bounds or (0, 0, 0, 0)


def glyph_line(font, glyph_name):
    math = font["MATH"].table
    x_min, y_min, x_max, y_max = bounds(font, glyph_name)
    italic = 0
    info = math.MathGlyphInfo.MathItalicsCorrectionInfo
    if info and glyph_name in info.Coverage.glyphs:
        italic = info.ItalicsCorrection[info.Coverage.glyphs.index(glyph_name)].Value
    advance = font["hmtx"][glyph_name][0]
    return (f"gid {font.getGlyphID(glyph_name)} advance {advance} bounds x {x_min}..{x_max} "
            f"y {y_min}..{y_max} italic {italic}")


def main(argv):
    name = argv[1] if len(argv) > 1 else "fira"
    font = TTFont(str(face_path(name)))
    math = font["MATH"].table
    print(f"{name}: unitsPerEm {font['head'].unitsPerEm} "
          f"minConnectorOverlap {math.MathVariants.MinConnectorOverlap}")
    for constant in CONSTANTS:
        value = getattr(math.MathConstants, constant)
        print(f"  {constant} {getattr(value, 'Value', value)}")
    cmap = font.getBestCmap()
    variants = math.MathVariants
    for ch in argv[2:]:
        code = ord(ch)
        glyph_name = cmap.get(code)
        if glyph_name is None:
            print(f"U+{code:04X}: no glyph")
            continue
        print(f"U+{code:04X} {glyph_name}: {glyph_line(font, glyph_name)}")
        if glyph_name in variants.VertGlyphCoverage.glyphs:
            index = variants.VertGlyphCoverage.glyphs.index(glyph_name)
            construction = variants.VertGlyphConstruction[index]
            for record in construction.MathGlyphVariantRecord:
                print(f"  variant {record.VariantGlyph} measure {record.AdvanceMeasurement}: "
                      f"{glyph_line(font, record.VariantGlyph)}")
            if construction.GlyphAssembly:
                for part in construction.GlyphAssembly.PartRecords:
                    print(f"  part gid {font.getGlyphID(part.glyph)} start {part.StartConnectorLength} "
                          f"end {part.EndConnectorLength} advance {part.FullAdvance} "
                          f"extender {part.PartFlags & 1}")
        accents = math.MathGlyphInfo.MathTopAccentAttachment
        if accents and glyph_name in accents.TopAccentCoverage.glyphs:
            index = accents.TopAccentCoverage.glyphs.index(glyph_name)
            print(f"  top accent {accents.TopAccentAttachment[index].Value}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
