/*
 * Tests the colour-range helpers: per-channel extremes over a buffer, widening an existing range,
 * seeding a range around each channel's maximum, a mean plus or minus k sigma range, and
 * statistics of the pixels inside a range. Those statistics are count, mean colour, grey level and
 * centroid, optionally limited to a mask. They are checked against LiteralStatistics, a plain
 * per-pixel loop, on random pixels whose channel values sit on and beside the range bounds. Empty
 * buffers, tiny patches and ranges that select nothing are covered too.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "regions/colour_range.h"
#include "regions_fixtures.h"

namespace {

TEST(ChannelRange, ComputeFindsEachChannelsExtremesAndEnlargeWidens) {
  PixelBuffer image = BlackImage(4, 3);
  image.fill(QColor(100, 120, 140));
  SetPixel(image, 0, 0, PackColor(90, 200, 141));
  SetPixel(image, 3, 2, PackColor(101, 7, 250));
  // ColorRange lists min then max for red, green and blue. Red spans 90..101 (the fill's 100 plus
  // the two set pixels), green 7..200 and blue 140..250.
  EXPECT_EQ(ComputeChannelRange(image), (ColorRange{90, 101, 7, 200, 140, 250}));

  ColorRange range{95, 96, 0, 255, 200, 210};
  // Enlarging only lowers minima and raises maxima. Red 95..96 grows to 90..101, green 0..255 is
  // already wider, and blue 200..210 becomes 140..250.
  EnlargeChannelRange(image, range);
  EXPECT_EQ(range, (ColorRange{90, 101, 0, 255, 140, 250}));
}

TEST(ChannelRange, AnEmptyBufferGivesARangeThatSelectsNothing) {
  const ColorRange range = ComputeChannelRange(PixelBuffer());
  // With no pixels, min stays 255 and max stays 0, an inverted range that rejects both extremes
  // below.
  EXPECT_EQ(range, (ColorRange{255, 0, 255, 0, 255, 0}));
  EXPECT_FALSE(InRange(range, RGBTriple{0, 0, 0}));
  EXPECT_FALSE(InRange(range, RGBTriple{255, 255, 255}));
}

TEST(ChannelRange, SeedingCentresOnEachChannelsMaximum) {
  // Maxima 250 (red), 5 (green), 128 (blue); the old minima do not matter.
  const ColorRange found{0, 250, 0, 5, 100, 128};
  // Each channel becomes its maximum plus or minus the margin, kept within 0..255: 250 gives
  // 240..255, 5 gives 0..15 and 128 gives 118..138.
  EXPECT_EQ(WidenAroundMaxima(found, 10), (ColorRange{240, 255, 0, 15, 118, 138}));
  EXPECT_EQ(WidenAroundMaxima(found, 0), (ColorRange{250, 250, 5, 5, 128, 128}));
}

TEST(SigmaRange, AUniformPatchGivesItsValueForEverySigma) {
  for (int v : {0, 1, 77, 255}) {
    PixelBuffer patch = BlackImage(5, 4);
    patch.fill(QColor(v, v, v));
    for (int k = 1; k <= 5; ++k) {
      ColorRange range{1, 2, 3, 4, 5, 6};
      ASSERT_TRUE(SigmaRange(patch, k, range));
      const uint8_t b = static_cast<uint8_t>(v);
      // A constant patch has zero sigma, so every k collapses each channel to the value itself.
      EXPECT_EQ(range, (ColorRange{b, b, b, b, b, b})) << "v " << v << " k " << k;
    }
  }
}

TEST(SigmaRange, MeanPlusMinusKSigmaKeptWithinTheByteRange) {
  // Red 100 / 120: mean 110, sigma 10. Green 0 / 250: mean 125, sigma 125.
  // Blue 60 everywhere.
  PixelBuffer patch = BlackImage(4, 2);
  FillBlock(patch, 0, 0, 4, 1, PackColor(100, 0, 60));
  FillBlock(patch, 0, 1, 4, 1, PackColor(120, 250, 60));
  // With k = 2, red 110 +/- 20 gives 90..130 and green 125 +/- 250 is clipped to 0..255. With k =
  // 1, green is exactly the two values 0..250.
  const struct {
    int k;
    ColorRange expected;
  } cases[] = {
      {1, {100, 120, 0, 250, 60, 60}},
      {2, {90, 130, 0, 255, 60, 60}},
      {5, {60, 160, 0, 255, 60, 60}},
  };
  for (const auto& c : cases) {
    ColorRange range;
    ASSERT_TRUE(SigmaRange(patch, c.k, range));
    EXPECT_EQ(range, c.expected) << "k " << c.k;
  }
}

TEST(SigmaRange, APatchOfFewerThanFourPixelsLeavesTheRangeAlone) {
  ColorRange range{1, 2, 3, 4, 5, 6};
  // Three pixels is below the minimum of four, so the call returns false and the range keeps its
  // earlier contents.
  EXPECT_FALSE(SigmaRange(BlackImage(3, 1), 1, range));
  EXPECT_EQ(range, (ColorRange{1, 2, 3, 4, 5, 6}));
}

TEST(InRangeStatistics, MeansAndCentreTruncateTowardZero) {
  PixelBuffer patch = BlackImage(10, 8);
  SetPixel(patch, 2, 1, PackColor(200, 100, 51));
  SetPixel(patch, 5, 6, PackColor(201, 103, 50));
  SetPixel(patch, 9, 7, PackColor(40, 40, 40));  // out of range
  InRangeStats stats;
  // Only the first two pixels have red of at least 100; the black pixels and the (40, 40, 40) one
  // fail.
  ASSERT_TRUE(InRangeStatistics(patch, ColorRange{100, 255, 0, 255, 0, 255}, stats));
  EXPECT_EQ(stats.count, 2);
  EXPECT_EQ(stats.R, 200);  // 401 div 2
  EXPECT_EQ(stats.G, 101);
  EXPECT_EQ(stats.B, 50);
  EXPECT_EQ(stats.L, GrayValue(200, 101, 50));
  EXPECT_EQ(stats.centre, QPoint(3, 3));  // 7 div 2, 7 div 2
}

// The statistics as written down: every pixel tested in turn.
InRangeStats LiteralStatistics(const PixelBuffer& buffer, const ColorRange& range, const uint8_t* inside) {
  // A pixel counts only if the mask, when one is given, is nonzero there and the pixel lies in
  // range.
  int64_t count = 0, r = 0, g = 0, b = 0, x = 0, y = 0;
  for (int py = 0; py < buffer.height(); ++py)
    for (int px = 0; px < buffer.width(); ++px) {
      const RGBTriple p = Row(buffer, py)[px];
      if ((inside && !inside[size_t(py) * buffer.width() + px]) || !InRange(range, p)) continue;
      ++count, r += p.red, g += p.green, b += p.blue, x += px, y += py;
    }
  InRangeStats stats;
  stats.count = count;
  // With nothing counted, the centre falls back to the buffer middle by integer division, so 11x7
  // gives (5, 3). R, G, B and L are then left as constructed.
  stats.centre = count ? QPoint(int(x / count), int(y / count)) : QPoint(buffer.width() / 2, buffer.height() / 2);
  if (count) {
    stats.R = uint8_t(r / count), stats.G = uint8_t(g / count), stats.B = uint8_t(b / count);
    stats.L = uint8_t(GrayValue(stats.R, stats.G, stats.B));
  }
  return stats;
}

// Channel values around the bounds, with and without an inside mask; the
// wide picture is summed in parts.
TEST(InRangeStatistics, EqualsThePixelByPixelSumsForAnyRange) {
  std::mt19937 random(31);
  // These values sit on and next to each bound used by the ranges below, so every inclusive
  // comparison is exercised.
  const std::array<uint8_t, 8> values{0, 1, 99, 100, 101, 200, 254, 255};
  std::uniform_int_distribution<size_t> pick(0, values.size() - 1);
  // The last range has red minimum 101 above maximum 100, so it must select nothing.
  const ColorRange ranges[] = {{100, 200, 0, 255, 1, 254}, {0, 255, 0, 255, 0, 255}, {255, 255, 99, 101, 0, 100},
                               {101, 100, 0, 255, 0, 255}};
  for (const QSize size : {QSize(37, 23), QSize(16500, 2)}) {
    PixelBuffer patch = NewPixelBuffer(size.width(), size.height());
    std::vector<uint8_t> inside(size_t(size.width()) * size.height());
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        Row(patch, y)[x] = {values[pick(random)], values[pick(random)], values[pick(random)]};
        // Three of the eight equally likely picks (0, 3, 6) give 0, so about three eighths of the
        // pixels are masked out.
        inside[size_t(y) * size.width() + x] = uint8_t(pick(random) % 3);
      }
    for (const ColorRange& range : ranges)
      for (const uint8_t* mask : std::array<const uint8_t*, 2>{nullptr, inside.data()}) {
        InRangeStats stats;
        const InRangeStats expected = LiteralStatistics(patch, range, mask);
        // The return value must be true exactly when at least one pixel was counted.
        EXPECT_EQ(InRangeStatistics(patch, range, stats, mask), expected.count > 0);
        EXPECT_EQ(stats.count, expected.count) << size.width() << " " << int(range.Rmin);
        EXPECT_EQ(stats.centre, expected.centre);
        EXPECT_EQ((std::array{stats.R, stats.G, stats.B, stats.L}),
                  (std::array{expected.R, expected.G, expected.B, expected.L}));
      }
  }
}

TEST(InRangeStatistics, NothingInRangeGivesTheBufferCentre) {
  const PixelBuffer patch = BlackImage(11, 7);
  for (const ColorRange& range : {ColorRange{1, 255, 0, 255, 0, 255}, ColorRange{10, 5, 0, 255, 0, 255}}) {
    InRangeStats stats;
    // The count is preset to 99 to show that the call overwrites it with 0.
    stats.count = 99;
    EXPECT_FALSE(InRangeStatistics(patch, range, stats));
    EXPECT_EQ(stats.count, 0);
    EXPECT_EQ(stats.centre, QPoint(5, 3));
    EXPECT_EQ(stats.R + stats.G + stats.B + stats.L, 0);
  }
}

}  // namespace
