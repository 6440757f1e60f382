/*
 * Checks the test-pattern drawers by painting on PixelBuffers filled with one colour and reading
 * single pixels back as PackedColor. The cases cover the grid with and without centring, ring
 * sectors and the two identification patterns built from them, the star of alternating wedges, the
 * slanted-square bands with their refusals, and the small helpers for the pattern centre, y on a
 * line and pen styles. Expected pixels are picked well inside a region or right on an outline, so
 * each check shows one drawing rule.
 */
#include "geometry/test_patterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// Grey is neither of the star's two colours, so any pixel still grey inside the star was not
// covered by a wedge.
constexpr PackedColor kGrey = PackColor(128, 128, 128);

PixelBuffer Filled(int width, int height, PackedColor colour) {
  PixelBuffer buffer = NewPixelBuffer(width, height);
  buffer.fill(ToQColor(colour));
  return buffer;
}

PackedColor At(const PixelBuffer& buffer, int x, int y) { return PackTriple(Row(buffer, y)[x]); }

// Collects the columns of row y that hold exactly this colour, so each outline drawn across the
// row shows up as a set of x values.
std::set<int> ColumnsOf(const PixelBuffer& buffer, int y, PackedColor colour) {
  std::set<int> columns;
  for (int x = 0; x < buffer.width(); ++x)
    if (At(buffer, x, y) == colour) columns.insert(x);
  return columns;
}

TEST(DrawGrid, CentredCellsStartHalfACellBeforeTheCorner) {
  // 4 x 3 cells of 480 x 360 on 1920 x 1080; each cell's outline covers its
  // first and last column, so neighbouring cells give double lines.
  PixelBuffer centred = Filled(1920, 1080, clWhite);
  // Centring starts the cells half a cell (240) before the corner, so the outlines fall on columns
  // 239 and 240, then every 480 columns after that. Rows shift by half a cell height too: row 179
  // is an outline and row 359 lies inside a cell.
  DrawGrid(centred, 4, 3, 1, clRed, true);
  EXPECT_EQ(ColumnsOf(centred, 100, clRed), (std::set<int>{239, 240, 719, 720, 1199, 1200, 1679, 1680}));
  PixelBuffer plain = Filled(1920, 1080, clWhite);
  DrawGrid(plain, 4, 3, 1, clRed, false);
  EXPECT_EQ(ColumnsOf(plain, 100, clRed), (std::set<int>{0, 479, 480, 959, 960, 1439, 1440, 1919}));
  EXPECT_EQ(At(plain, 100, 359), clRed);
  EXPECT_EQ(At(plain, 100, 360), clRed);
  EXPECT_EQ(At(centred, 100, 179), clRed);
  EXPECT_EQ(At(centred, 100, 359), clWhite);
}

TEST(DrawGrid, TinyHugeAndEmptyBuffers) {
  PixelBuffer one = Filled(1, 1, clWhite);
  // Even a 1 x 1 buffer, far smaller than one cell, gets its single pixel painted.
  DrawGrid(one, 4, 3, 2, clRed, false);
  EXPECT_EQ(At(one, 0, 0), clRed);
  // A 16K-wide strip: 32 columns of 512 pixels.
  PixelBuffer strip = Filled(16384, 8, clWhite);
  DrawGrid(strip, 32, 1, 1, clRed, false);
  // Each of the 32 cells puts an outline on its first and last column, giving 64 red columns in
  // row 4.
  EXPECT_EQ(ColumnsOf(strip, 4, clRed).size(), 64u);
  PixelBuffer empty;
  DrawGrid(empty, 4, 3, 2, clRed, true);
  // Drawing on a null buffer must leave it null.
  EXPECT_TRUE(empty.isNull());
  PixelBuffer untouched = Filled(8, 8, clWhite);
  DrawGrid(untouched, 0, 3, 1, clRed, false);
  // Zero columns draws no outline in the sampled row.
  EXPECT_TRUE(ColumnsOf(untouched, 4, clRed).empty());
}

TEST(FillRingSector, InnerEndsOnlyAndOneOuterPointPerDegreeStep) {
  StringListLog log;
  const QPoint c(200, 200);
  // Angles run from 0 to 90 degrees, with an inner radius of 2 and an outer radius of 102.
  const QVector<QPoint> points = RingSectorPoints(log, c, 0, 90, 2, 102);
  EXPECT_EQ(log.Lines(), (QStringList{"arc drawing", "inner: 1", "inner+outter: 29", "check-inner: 2",
                                      "check-inner+outter: 29"}));
  ASSERT_EQ(points.size(), 29);
  // Angles count from straight down towards the right.
  EXPECT_EQ(points[0], c + QPoint(0, 2));
  EXPECT_EQ(points[1], c + QPoint(2, 0));
  EXPECT_EQ(points[2], c + QPoint(102, 0));
  EXPECT_EQ(points[28], c + QPoint(0, 102));
}

TEST(IdentificationPatterns, QuartersAndEighthsAlternateFromRingToRing) {
  const QPoint c(400, 300);
  PixelBuffer one = Filled(800, 600, clWhite);
  StringListLog log;
  DrawIdentificationPattern1(one, log, c);
  const struct {
    QPoint offset;
    PackedColor colour;
  } pattern1[] = {
      {{35, 35}, clBlack}, {{-35, -35}, clBlack}, {{35, -35}, clWhite}, {{-35, 35}, clWhite},      // ring 1
      {{100, -100}, clBlack}, {{-100, 100}, clBlack}, {{100, 100}, clWhite}, {{-100, -100}, clWhite},  // ring 2
  };
  // In ring 1 the lower right and upper left quarters are black; in ring 2 the upper right and
  // lower left are, so the colours swap from ring to ring.
  for (const auto& p : pattern1) EXPECT_EQ(At(one, c.x() + p.offset.x(), c.y() + p.offset.y()), p.colour);
  EXPECT_EQ(log.Lines().size() % 6, 0);
  EXPECT_EQ(log.Lines().first(), "arc drawing");

  PixelBuffer two = Filled(800, 600, clWhite);
  // The same log is reused, so only its first line is checked above. In pattern 2, ring 1 is black
  // straight down and white at 45 degrees, while ring 2 is black at 45 degrees.
  DrawIdentificationPattern2(two, log, c);
  EXPECT_EQ(At(two, c.x(), c.y() + 40), clBlack);       // ring 1, straight down
  EXPECT_EQ(At(two, c.x() + 28, c.y() + 28), clWhite);  // ring 1, 45 degrees
  EXPECT_EQ(At(two, c.x() + 70, c.y() + 70), clBlack);  // ring 2, 45 degrees
}

TEST(PatternCentre, PointZeroUnlessNearTheTopLeftOrMissing) {
  const QPoint fallback(400, 300);
  const struct {
    QVector<QPoint> points;
    QPoint centre;
  } cases[] = {
      {{}, fallback},
      {{{400, 500}}, fallback},
      {{{500, 300}}, fallback},
      {{{401, 301}, {0, 0}}, {401, 301}},
  };
  // A point that shares a coordinate with the fallback, such as (400, 500) or (500, 300), yields
  // the fallback, while (401, 301) is taken as the centre. An empty list also yields the fallback.
  for (const auto& c : cases) EXPECT_EQ(PatternCentre(c.points, fallback), c.centre);
}

TEST(DrawStarPattern, SixtyWedgesCoverTheCircleWhiteFirst) {
  PixelBuffer star = Filled(400, 400, kGrey);
  const QPoint c(200, 200);
  DrawStarPattern(star, 180, c, 30, clWhite, clBlack);
  for (int k = 0; k < 60; ++k) {
    // x uses cos and y uses sin with y growing downwards, so k counts clockwise on screen, one
    // 6-degree step per wedge.
    const double t = k * 6 * M_PI / 180;
    const QPoint p = c + QPoint(static_cast<int>(std::lround(120 * std::cos(t))),
                                static_cast<int>(std::lround(120 * std::sin(t))));
    EXPECT_EQ(At(star, p.x(), p.y()), k % 2 ? clBlack : clWhite) << k;
  }
  int uncovered = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x)
      if (std::hypot(x - 200, y - 200) < 170 && At(star, x, y) == kGrey) ++uncovered;
  EXPECT_EQ(uncovered, 0);
}

TEST(LineYAtX, NoValueForAVerticalLine) {
  EXPECT_FALSE(LineYAtX({5, 0}, {5, 10}, 0).has_value());
  EXPECT_DOUBLE_EQ(*LineYAtX({0, 0}, {10, 10}, 5), 5);
  // The line through (0, 10) and (20, 0) has slope -0.5 and is extrapolated past its points: at x
  // = 40, y = 10 - 20 = -10.
  EXPECT_DOUBLE_EQ(*LineYAtX({0, 10}, {20, 0}, 40), -10);
}

TEST(DrawSlantedSquares, RefusesBandsWithoutHeight) {
  const struct {
    double aL, bL, aR, bR;
  } refused[] = {
      {430, 430, 490, 510}, {430, 570, 500, 500}, {430, 430.5, 490, 510}, {430, 570, 500, 500.2},
      {NAN, 570, 490, 510}, {430, INFINITY, 490, 510}, {-1e12, 570, 490, 510},
  };
  for (const auto& r : refused) {
    PixelBuffer image = Filled(64, 64, clWhite);
    EXPECT_FALSE(SlantedBandsValid(r.aL, r.bL, r.aR, r.bR));
    EXPECT_FALSE(DrawSlantedSquares(image, r.aL, r.bL, r.aR, r.bR, clBlack));
    // A refused band must leave the image untouched.
    EXPECT_TRUE(ColumnsOf(image, 32, clBlack).empty());
  }
}

TEST(DrawSlantedSquares, LevelBandsGiveSquaresAndGapsOfHalfTheBand) {
  // A band of 140 rows: rows of 70 x 70 squares from x = 5, gaps as wide,
  // starting at y = 45 (430 moved up by four bands, plus a quarter).
  PixelBuffer image = Filled(1920, 1080, clWhite);
  ASSERT_TRUE(DrawSlantedSquares(image, 430, 570, 430, 570, clBlack));
  // Squares span x = 5 to 74 and gaps x = 75 to 144, so x = 40 is black, 110 white and 180 black.
  // Row 150 lies in the gap between square rows.
  EXPECT_EQ(At(image, 40, 80), clBlack);
  EXPECT_EQ(At(image, 110, 80), clWhite);
  EXPECT_EQ(At(image, 180, 80), clBlack);
  EXPECT_EQ(At(image, 40, 150), clWhite);
  EXPECT_EQ(At(image, 40, 220), clBlack);
  EXPECT_EQ(At(image, 2, 80), clWhite);
}

// Bands of one pixel, lines that cross inside the picture and lines that
// close beyond its right edge all end, and the crossing lines still draw.
TEST(DrawSlantedSquares, EndsForThinCrossingAndClosingBands) {
  PixelBuffer thin = Filled(640, 480, clWhite);
  EXPECT_TRUE(DrawSlantedSquares(thin, 100, 101, 300, 301, clBlack));
  PixelBuffer crossing = Filled(640, 480, clWhite);
  // The left pair 100 to 400 and the right pair 400 to 100 swap order, so the band's edges cross
  // inside the picture.
  EXPECT_TRUE(DrawSlantedSquares(crossing, 100, 400, 400, 100, clBlack));
  int black = 0;
  for (int y = 0; y < 480; ++y) black += static_cast<int>(ColumnsOf(crossing, y, clBlack).size());
  EXPECT_GT(black, 0);
  PixelBuffer closing = Filled(100, 100, clWhite);
  // A band 400 high at the left and 1 high at the right narrows past the 100-pixel edge; the call
  // must still return.
  EXPECT_TRUE(DrawSlantedSquares(closing, 0, 400, 0, 1, clBlack));
}

TEST(PenStyleNumber, TenthStyleDrawsSolid) {
  EXPECT_EQ(PenStyleNumber(0), Qt::SolidLine);
  EXPECT_EQ(PenStyleNumber(1), Qt::DashLine);
  // Number 5 maps to no pen, and number 9 draws a solid line like number 0.
  EXPECT_EQ(PenStyleNumber(5), Qt::NoPen);
  EXPECT_EQ(PenStyleNumber(8), Qt::DotLine);
  EXPECT_EQ(PenStyleNumber(9), Qt::SolidLine);
}

}  // namespace
