/*
 * Tests of the colour report functions, which turn RGB and Lab values and image patches into the
 * log lines shown by the window and the command-line tool. Each test logs into a StringListLog and
 * compares exact strings, so field widths and rounding are part of what is checked. LogSnrWiki
 * shares state between calls through an optional previous Lab colour: it prints differences
 * against that colour only when none of its components is zero, and then replaces it with the new
 * measurement. SnrWikiMarksFor computes the marker colour, the font size and four swatch
 * rectangles drawn beside the crop area.
 */
#include "colour/colour_report.h"
#include "colour/colour_lines.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/numbers.h"
#include "colour/conversions.h"
#include "colour/differences.h"
#include "test_support.h"

namespace {

// Every pixel gets the same colour, so the deviation comes only from the 1e-5 start value of the
// sums.
PixelBuffer Uniform(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  PixelBuffer patch = NewPixelBuffer(width, height);
  patch.fill(QColor(r, g, b));
  return patch;
}

// A value above 255 is accepted and converted as it is, not clamped.
TEST(ColourCommands, RgbToLabLine) {
  const struct {
    int r, g, b;
    const char* line;
  } cases[] = {
      {20, 20, 20, "L:6.319,a:0.001,b:-0.002,"},  // the edit boxes' initial text
      {255, 255, 255, "L:100.000,a:0.005,b:-0.010,"},
      {0, 0, 255, "L:32.303,a:79.197,b:-107.864,"},
      {300, 0, 0, "L:62.352,a:90.661,b:76.074,"},
  };
  for (const auto& c : cases) {
    StringListLog log;
    LogRgbToLab(log, c.r, c.g, c.b);
    EXPECT_EQ(log.Lines(), QStringList{c.line});
  }
}

TEST(ColourCommands, LabToRgbLinesOfTheFixedColour) {
  StringListLog log;
  LogLabToRgb(log, kLabToRgbColour);
  EXPECT_EQ(log.Lines(), kLabToRgbFixedLines);
}

TEST(ColourCommands, DeltaDemonstrationLines) {
  StringListLog log;
  LogDeltaE00(log, kDeltaDemoFirst, kDeltaDemoSecond);
  LogDeltaE94(log, kDeltaDemoFirst, kDeltaDemoSecond);
  LogDeltaC00(log, kDeltaDemoFirst, kDeltaDemoSecond);
  EXPECT_EQ(log.Lines(), kDeltaDemoLines);
}

TEST(ColourCommands, DeltaColorArrayLines) {
  StringListLog log;
  // A list of one colour has no pair to compare, so only "function error" is logged.
  LogDeltaColorArray(log, DeltaDemoList());
  EXPECT_EQ(log.Lines(), kDeltaColorArrayLines);
  StringListLog single;
  LogDeltaColorArray(single, {{90, 10, 10}});
  EXPECT_EQ(single.Lines(), QStringList{"function error"});
}

// No difference lines appear. SNR 152.04 for a uniform 2 x 2 patch of 100 is 20 log10((4 * 100 +
// 1e-5) / 1e-5) = 20 log10(4e7).
const QStringList kFirstPatchLines{
    "",
    "SNR WIKI (dB):",
    "  R:152.04, G:155.56, B:158.06, L:155.03 ",
    "Color Average (0~255):",
    "  R:100.0, G:150.0, B:200.0, L:141.0 ",
    "CIE_Lab:",
    "  L:60.51, a:-2.78, b:-30.94",
    "CCT(color temperature): 25287K",
    "HSL: 0.583, 0.476, 0.588",
    "HSV: 0.583, 0.500, 0.784",
};

TEST(SnrWiki, FirstMeasurementHasNoDifferences) {
  StringListLog log;
  std::optional<TCIE_Lab> last;
  // The first call fills the empty previous colour with this patch's Lab.
  const PatchColour m = LogSnrWiki(log, Uniform(2, 2, 100, 150, 200), last);
  EXPECT_EQ(log.Lines(), kFirstPatchLines);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->L, m.lab.L);
  EXPECT_EQ(last->a, m.lab.a);
  EXPECT_EQ(last->B, m.lab.B);
  EXPECT_EQ(m.cct, 25287);
}

TEST(SnrWiki, SecondMeasurementComparesWithTheFirst) {
  StringListLog log;
  std::optional<TCIE_Lab> last;
  const PatchColour first = LogSnrWiki(log, Uniform(2, 2, 100, 150, 200), last);
  StringListLog second;
  const PatchColour now = LogSnrWiki(second, Uniform(3, 3, 200, 100, 50), last);
  const QStringList lines = second.Lines();
  // Three difference lines, C00, E94 and E00, come in after the Lab line, so the CCT line moves
  // from index 7 to index 10 and there are 13 lines instead of 10.
  ASSERT_EQ(lines.size(), 13);
  EXPECT_EQ(lines[6], Fmt("  L:%5.2f, a:%5.2f, b:%5.2f", now.lab.L, now.lab.a, now.lab.B));
  // The current colour comes first: it is the reference of DeltaE94.
  EXPECT_EQ(lines[7], Fmt("Delat_C00: %5.2f", DeltaC00(now.lab, first.lab)));
  EXPECT_EQ(lines[8], Fmt("Delat_E94: %5.2f", DeltaE94(now.lab, first.lab)));
  // DeltaE94 is not symmetric, so the swapped order must print a different value.
  EXPECT_NE(lines[8], Fmt("Delat_E94: %5.2f", DeltaE94(first.lab, now.lab)));
  EXPECT_EQ(lines[9], Fmt("Delat_E00: %5.2f", DeltaE00(now.lab, first.lab)));
  EXPECT_TRUE(lines[10].startsWith("CCT(color temperature): "));
  EXPECT_EQ(last->L, now.lab.L);
}

TEST(SnrWiki, APreviousColourWithAZeroComponentSuppressesTheDifferences) {
  StringListLog log;
  std::optional<TCIE_Lab> last = TCIE_Lab{50, 0, 20};
  LogSnrWiki(log, Uniform(2, 2, 100, 150, 200), last);
  EXPECT_EQ(log.Lines(), kFirstPatchLines);

  // A black patch has a* = b* = 0, so the patch after it prints none either.
  StringListLog black;
  // The differences are suppressed, but the previous colour is still replaced, now by black's zero
  // a*.
  LogSnrWiki(black, Uniform(2, 2, 0, 0, 0), last);
  EXPECT_EQ(last->a, 0);
  StringListLog after;
  LogSnrWiki(after, Uniform(2, 2, 100, 150, 200), last);
  EXPECT_EQ(after.Lines(), kFirstPatchLines);
}

TEST(SnrWiki, TooSmallPatchStopsBeforeAnything) {
  StringListLog log;
  std::optional<TCIE_Lab> last = TCIE_Lab{1, 2, 3};
  // A 3 x 1 patch throws before any line is logged, and the previous colour stays as it was.
  const auto message = ErrorMessageOf([&] { LogSnrWiki(log, Uniform(3, 1, 9, 9, 9), last); });
  EXPECT_EQ(message, "Array too small for SNR analysis");
  EXPECT_TRUE(log.Lines().isEmpty());
  EXPECT_EQ(last->L, 1);
  EXPECT_EQ(last->B, 3);
}

TEST(SnrAbsDev, LinesAndLimits) {
  StringListLog log;
  LogSnrAbsDev(log, Uniform(2, 2, 100, 150, 200));
  // S / D of a uniform patch: (4 v + 1e-5) / 1e-5.
  EXPECT_EQ(log.Lines(), (QStringList{"", "SNR(dB):", "  R:152.04, G:155.56, B:158.06, L:155.03 ", "AVG:",
                                      "  R:100.00, G:150.00, B:200.00, L:141.00 ", "CIE_Lab:",
                                      "  L:60.51, a:-2.78, b:-30.94"}));
  StringListLog narrow;
  // A 1 x 4 patch is enough for the standard-deviation SNR, but the absolute-deviation variant
  // needs both sides at least 2.
  EXPECT_EQ(ErrorMessageOf([&] { LogSnrAbsDev(narrow, Uniform(1, 4, 9, 9, 9)); }),
            "Array too small for SNR analysis");
  EXPECT_TRUE(narrow.Lines().isEmpty());
}

TEST(SnrWiki, MarksBesideTheCropArea) {
  const TRGBGray_double average{200.4, 0, 128.6, 99.5};
  const SnrWikiMarks marks = SnrWikiMarksFor(average, 100, 50, 40, 21);
  // (200 + 127) mod 256, 127, (129 + 127) mod 256.
  EXPECT_EQ(marks.markerColour, PackColor(71, 127, 0));
  EXPECT_EQ(marks.fontSize, 5);
  // q = 10, m = 5, o = 1.
  const int expected[4][4] = {{101, 45, 110, 49}, {111, 45, 120, 49}, {121, 45, 130, 49}, {131, 45, 140, 49}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(marks.swatches[i].left, expected[i][0]) << i;
    EXPECT_EQ(marks.swatches[i].top, expected[i][1]) << i;
    EXPECT_EQ(marks.swatches[i].right, expected[i][2]) << i;
    EXPECT_EQ(marks.swatches[i].bottom, expected[i][3]) << i;
  }
  // Each swatch shows one channel of the average on its own, and the fourth shows the grey value
  // in all three channels.
  EXPECT_EQ(marks.swatchColours[0], PackColor(200, 0, 0));
  EXPECT_EQ(marks.swatchColours[1], PackColor(0, 0, 0));
  EXPECT_EQ(marks.swatchColours[2], PackColor(0, 0, 129));
  EXPECT_EQ(marks.swatchColours[3], PackColor(100, 100, 100));  // 99.5 rounds to even

  // Narrower than 4 pixels: q = 0 and every swatch is empty.
  const SnrWikiMarks narrow = SnrWikiMarksFor(average, 10, 10, 3, 30);
  for (const auto& s : narrow.swatches) EXPECT_GE(s.left, s.right);
}

TEST(CursorReadout, TextsOfAScreenColour) {
  // The hint joins the three texts with CRLF and labels the grey value 76 as L instead of Y.
  const CursorColourTexts t = CursorColourReadoutTexts(255, 0, 0);
  EXPECT_EQ(t.color, "R:255, G:0, B:0, Y:76");
  EXPECT_EQ(t.lab, "L:53.233 a:80.109 b:67.220");
  EXPECT_EQ(t.xyz, "CIE_XYZ: 41.24 21.26 1.93");
  EXPECT_EQ(t.hint, "RGB(255 0 0) L:76\r\nL:53.233 a:80.109 b:67.220\r\nCIE_XYZ: 41.24 21.26 1.93");
}

}  // namespace
