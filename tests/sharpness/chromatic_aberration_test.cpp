#include "sharpness/chromatic_aberration.h"

#include <gtest/gtest.h>

#include "imaging/buffer_ops.h"
#include "imaging/image_file.h"
#include "sharpness/slanted_edge.h"
#include "test_support.h"

namespace {

SlantedEdgeShape Edge(BrightSide side = BrightSide::Right) {
  SlantedEdgeShape shape;
  shape.tiltDegrees = 5;
  shape.sigma = 1;
  shape.side = side;
  return shape;
}

PixelBuffer Filled(int width, int height, int grey) {
  PixelBuffer buffer = NewPixelBuffer(width, height);
  buffer.fill(QColor(grey, grey, grey));
  return buffer;
}

// Full-colour edge: near the luminance-weighted mean of the channel edges.
double ExpectedShift(double r, double g, double b, double channel) {
  return 0.299 * r + 0.587 * g + 0.114 * b - channel;
}

TEST(ChromaticAberration, NeutralEdgeGivesShiftsNearZero) {
  PixelBuffer region = SlantedEdge(Edge());
  StringListLog log;
  const ChromaticAberration ca = RunChromaticAberration(region, log);
  ASSERT_TRUE(ca.Ok());
  EXPECT_NEAR(*ca.shiftR, 0, 1e-9);
  EXPECT_NEAR(*ca.shiftG, 0, 1e-9);
  EXPECT_NEAR(*ca.shiftB, 0, 1e-9);
  ASSERT_EQ(log.Lines().size(), 1);
  EXPECT_TRUE(log.Lines()[0].startsWith("R:0.000, G:0.000, B:0.000 (t:")) << log.Lines()[0].toStdString();
}

// Fringes of known shift on every side of a square: each turned upright
// gives the same shifts within 0.1 pixel.
TEST(ChromaticAberration, FringesOfKnownShiftOnEverySide) {
  const double r = 0.6, g = 0.0, b = -0.4;
  for (BrightSide side : {BrightSide::Right, BrightSide::Left, BrightSide::Bottom, BrightSide::Top}) {
    SCOPED_TRACE(static_cast<int>(side));
    PixelBuffer region = FringedEdge(Edge(side), r, g, b);
    StringListLog log;
    const ChromaticAberration ca = MeasureChromaticAberration(region, log);
    ASSERT_TRUE(ca.Ok()) << log.Lines().join("|").toStdString();
    EXPECT_NEAR(*ca.shiftR, ExpectedShift(r, g, b, r), 0.1);
    EXPECT_NEAR(*ca.shiftG, ExpectedShift(r, g, b, g), 0.1);
    EXPECT_NEAR(*ca.shiftB, ExpectedShift(r, g, b, b), 0.1);
    EXPECT_TRUE(log.Lines().isEmpty());
  }
}

// The turned region and each channel copied into all three channels go to
// the bitmap folder; a folder that cannot be written costs a line per
// bitmap, never the figures.
TEST(ChromaticAberration, WritesTheTurnedRegionAndTheChannelBitmaps) {
  TempFolder folder;
  PixelBuffer region = FringedEdge(Edge(BrightSide::Left), 0.6, 0.0, -0.4);
  StringListLog log;
  ASSERT_TRUE(MeasureChromaticAberration(region, log, folder.Path(".")).Ok());
  EXPECT_TRUE(log.Lines().isEmpty());
  EXPECT_EQ(ReadPixelBuffer(folder.Path("old.bmp")), region);
  const struct {
    const char* name;
    Channel channel;
  } bitmaps[] = {{"R.bmp", Channel::Red}, {"G.bmp", Channel::Green}, {"B.bmp", Channel::Blue}};
  for (const auto& b : bitmaps) {
    PixelBuffer expected = region.copy();
    int max = 0, min = 0, ms = 0;
    ChannelToGray(expected, b.channel, max, min, ms);
    EXPECT_EQ(ReadPixelBuffer(folder.Path(b.name)), expected) << b.name;
  }

  PixelBuffer again = FringedEdge(Edge(BrightSide::Left), 0.6, 0.0, -0.4);
  StringListLog failed;
  EXPECT_TRUE(MeasureChromaticAberration(again, failed, folder.Path("missing")).Ok());
  ASSERT_EQ(failed.Lines().size(), 4);
  EXPECT_TRUE(failed.Lines()[0].contains("old.bmp")) << failed.Lines()[0].toStdString();
}

TEST(ChromaticAberration, RegionEndsTurnedNotNarrowed) {
  PixelBuffer region = SlantedEdge([] {
    SlantedEdgeShape s = Edge(BrightSide::Top);
    s.width = 120;
    s.height = 80;
    return s;
  }());
  StringListLog log;
  ASSERT_TRUE(MeasureChromaticAberration(region, log).Ok());
  EXPECT_EQ(region.size(), QSize(80, 120));
  EXPECT_GT(Row(region, 40)[79].green, Row(region, 40)[0].green);  // bright side on the right
}

// A refused region or a failed fit gives a failure line without figures.
TEST(ChromaticAberration, FailuresLogTheirMessagesAndNoFigures) {
  PixelBuffer vertical = Filled(40, 40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 20; x < 40; ++x) Row(vertical, y)[x] = RGBTriple{200, 200, 200};
  const QString slope = "Slope not in reasonable range";
  const QString slopeB = "Slope b=99999.00";
  struct Case {
    const char* name;
    PixelBuffer region;
    QStringList messages;
  };
  const std::vector<Case> cases = {
      {"9 x 9", Filled(9, 9, 100), {"Array at least 10*10"}},
      {"1 x 1", Filled(1, 1, 100), {"Array at least 10*10"}},
      {"uniform", Filled(30, 30, 100), {"not a valid MTF pattern"}},
      {"vertical edge", vertical, {slope, slopeB, slope, slopeB, slope, slopeB, slope, slopeB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PixelBuffer region = c.region;
    StringListLog log;
    const ChromaticAberration ca = RunChromaticAberration(region, log);
    EXPECT_FALSE(ca.Ok());
    EXPECT_FALSE(ca.shiftR || ca.shiftG || ca.shiftB);
    QStringList expected = c.messages;
    expected << "Chromatic aberration not measured";
    EXPECT_EQ(log.Lines(), expected);
  }
}

// Borders whose steps are all 0 across the edge direction: the region is
// refused before any division by a zero step.
TEST(ChromaticAberration, ZeroBorderStepsAcrossTheEdgeAreRefused) {
  // A bright right column between flat top and bottom rows: the right side
  // is the brightest, yet neither the top nor the bottom row has a step.
  PixelBuffer region = Filled(20, 20, 50);
  for (int y = 0; y < 20; ++y) Row(region, y)[19] = RGBTriple{200, 200, 200};
  for (int x = 0; x < 20; ++x) Row(region, 0)[x] = Row(region, 19)[x] = RGBTriple{50, 50, 50};
  StringListLog log;
  const ChromaticAberration ca = MeasureChromaticAberration(region, log);
  EXPECT_FALSE(ca.Ok());
  EXPECT_EQ(log.Lines(), QStringList{"not a valid MTF pattern"});
}

TEST(EdgeTopColumn, ColumnWhereTheFittedLineMeetsTheTopRow) {
  SlantedEdgeShape shape = Edge();
  shape.sigma = 0.5;
  const PixelBuffer region = SlantedEdge(shape);
  StringListLog log;
  const std::optional<double> column = EdgeTopColumn(region, log);
  ASSERT_TRUE(column);
  // The edge crosses the middle row at the pixel boundary 50; row 0 lies
  // 50 rows up, where the 5-degree edge is 50 tan 5 degrees further left.
  EXPECT_NEAR(*column, 50 - 50 * std::tan(5 * M_PI / 180), 0.15);
  EXPECT_TRUE(log.Lines().isEmpty());
}

}  // namespace
