/*
 * Tests the 3x3 mask filters. MaskConvolution applies each mask of a list in turn to all three
 * channels and leaves the outer ring of pixels unchanged. Its output must match Reference, a plain
 * per-pixel sum in double that is clamped and rounded. Cases cover every menu entry, odd sizes and
 * random weights, exact halves rounding to even, in-place use, images with no inner pixels,
 * normalising each mask by its sum, and the Sobel edge centroid that paints edge pixels red in a
 * mask image.
 */
#include <gtest/gtest.h>

#include <random>

#include "regions/mask_filters.h"
#include "regions_fixtures.h"
#include "test_support.h"

namespace {

PixelBuffer Uniform(int width, int height, int value) {
  PixelBuffer image = NewPixelBuffer(width, height);
  image.fill(QColor(value, value, value));
  return image;
}

// Writes 3 * width random bytes per row, so every channel of every pixel is random.
PixelBuffer Noise(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  PixelBuffer image = NewPixelBuffer(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 3 * width; ++x) image.scanLine(y)[x] = static_cast<uint8_t>(random());
  return image;
}

// The passes written out plainly: a fresh copy per pass, the sum in double
// over the neighbourhood row by row.
PixelBuffer Reference(const PixelBuffer& source, const MaskList& masks) {
  // Each pass reads from work and writes into a fresh copy of it, so a pass never sees its own
  // outputs and the one-pixel border is carried over unchanged.
  PixelBuffer work = source.copy();
  for (const Mask3x3& mask : masks) {
    PixelBuffer out = work.copy();
    for (int y = 1; y < work.height() - 1; ++y)
      for (int x = 1; x < work.width() - 1; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          double v = 0;
          for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) v += work.constScanLine(y + r - 1)[3 * (x + c - 1) + ch] * double(mask[r][c]);
          // Clamping happens before rounding. The half-to-even test below compares against this,
          // so Round must send exact halves to the even neighbour.
          out.scanLine(y)[3 * x + ch] = static_cast<uint8_t>(Round(std::min(255.0, std::max(0.0, v))));
        }
    work = out;
  }
  return work;
}

TEST(MaskConvolution, EveryMenuMaskMatchesThePlainSumsOverSeveralPasses) {
  const PixelBuffer source = Noise(37, 23, 7);
  for (const MaskMenuEntry& entry : MaskMenuEntries()) {
    SCOPED_TRACE(entry.shortName.toStdString());
    PixelBuffer target;
    StringListLog log;
    EXPECT_TRUE(MaskConvolution(source, target, entry.masks, log));
    // Whole buffers must be equal byte for byte, with no tolerance.
    EXPECT_TRUE(target == Reference(source, entry.masks));
    // Each call logs exactly one timing line, prefixed "dT:".
    ASSERT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(log.Lines()[0].startsWith("dT:"));
  }
}

TEST(MaskConvolution, MatchesThePlainSumsOnOddSizes) {
  // Row widths around and between the vector widths, the menu's masks and a
  // mask of random weights, some negative.
  std::mt19937 random(17);
  std::uniform_real_distribution<float> weight(-1.0f, 2.0f);
  Mask3x3 randomMask{};
  for (auto& row : randomMask)
    for (float& w : row) w = weight(random);
  MaskList masks{randomMask};
  for (const MaskMenuEntry& entry : MaskMenuEntries()) masks.push_back(entry.masks[0]);
  // The 1x1 and 2x2 cases have no inner pixel at all.
  const QSize sizes[] = {{1, 1}, {2, 2}, {3, 5}, {5, 3}, {17, 4}, {33, 7}, {129, 3}};
  unsigned seed = 20;
  for (QSize size : sizes)
    for (const Mask3x3& mask : masks) {
      SCOPED_TRACE(Fmt("%d x %d, centre weight %g", size.width(), size.height(), mask[1][1]).toStdString());
      const PixelBuffer source = Noise(size.width(), size.height(), ++seed);
      PixelBuffer target;
      StringListLog log;
      MaskConvolution(source, target, MaskList{mask}, log);
      EXPECT_TRUE(target == Reference(source, MaskList{mask}));
    }
}

TEST(MaskConvolution, SumsOnAnExactHalfRoundToTheEvenNeighbour) {
  // Half of two neighbours lands on x.5 for every odd pair sum.
  const MaskList halves{Mask3x3{{{0, 0, 0}, {0.5f, 0, 0.5f}, {0, 0, 0}}}, UniformMask(1.0f / 9.0f)};
  const PixelBuffer source = Noise(41, 9, 11);
  PixelBuffer target;
  StringListLog log;
  MaskConvolution(source, target, halves, log);
  EXPECT_TRUE(target == Reference(source, halves));
  PixelBuffer pair = NewPixelBuffer(3, 3);
  pair.fill(QColor(0, 0, 0));
  Row(pair, 1)[0] = RGBTriple{1, 3, 5};  // halves 0.5, 1.5 and 2.5
  MaskConvolution(pair, target, MaskList{halves[0]}, log);
  // Only the left neighbour is nonzero and it weighs 0.5, so blue 1 gives 0.5 and rounds to 0,
  // green 3 gives 1.5 and rounds up to 2, and red 5 gives 2.5 and rounds down to 2.
  EXPECT_EQ(Row(target, 1)[1].blue, 0);
  EXPECT_EQ(Row(target, 1)[1].green, 2);
  EXPECT_EQ(Row(target, 1)[1].red, 2);
}

TEST(MaskConvolution, SmoothingKeepsAUniformImageAndEdgeMasksBlackenItButTheBorder) {
  const PixelBuffer source = Uniform(9, 7, 100);
  for (const MaskMenuEntry& entry : MaskMenuEntries()) {
    SCOPED_TRACE(entry.shortName.toStdString());
    PixelBuffer target;
    StringListLog log;
    RunMaskCommand(entry, source, target, log);
    // (A second edge pass sees the kept border again, so one pass is checked.)
    const bool edge = entry.shortName.startsWith("edge");
    if (edge && entry.masks.size() > 1) continue;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) {
        const bool border = x == 0 || y == 0 || x == 8 || y == 6;
        // Edge masks sum a flat region to 0 inside, while smoothing keeps 100. The border ring
        // keeps 100 in both cases.
        EXPECT_EQ(Row(target, y)[x].green, edge && !border ? 0 : 100) << x << "," << y;
      }
  }
}

TEST(MaskConvolution, SharpeningAStepOvershootsOnBothSides) {
  PixelBuffer source = Uniform(8, 3, 100);
  FillBlock(source, 4, 0, 4, 3, PackColor(200, 200, 200));
  PixelBuffer target;
  StringListLog log;
  RunMaskCommand(*FindMaskCommand("sharpen-1.4"), source, target, log);
  // At the 100/200 step, the dark side dips to 90 and the bright side rises to 210.
  EXPECT_EQ(Row(target, 1)[3].red, 90);
  EXPECT_EQ(Row(target, 1)[4].red, 210);
}

TEST(MaskConvolution, TheBoxCommandAveragesInsteadOfSaturating) {
  const MaskMenuEntry& box = *FindMaskCommand("smooth-1-9x3");
  // On a uniform 100, an unnormalised nine-pixel sum would clamp at 255; this command must give
  // 100 back.
  EXPECT_TRUE(box.intoMask);
  PixelBuffer target;
  StringListLog log;
  RunMaskCommand(box, Uniform(6, 6, 100), target, log);
  EXPECT_EQ(Row(target, 3)[3].blue, 100);
}

TEST(MaskConvolution, WorksInPlaceAndOnImagesWithoutInnerPixels) {
  PixelBuffer image = Noise(12, 10, 3);
  // The expected result is taken before the call because the in-place call overwrites image.
  const PixelBuffer expected = Reference(image, BoxFilterPasses(2));
  StringListLog log;
  MaskConvolution(image, image, BoxFilterPasses(2), log);
  EXPECT_TRUE(image == expected);
  for (QSize size : {QSize(1, 1), QSize(2, 2), QSize(1, 5), QSize(5, 2)}) {
    const PixelBuffer small = Noise(size.width(), size.height(), 5);
    PixelBuffer target;
    MaskConvolution(small, target, BoxFilterPasses(3), log);
    // Without inner pixels, nothing is written, so the output equals the input for any number of
    // passes.
    EXPECT_TRUE(target == small) << size.width() << "x" << size.height();
  }
}

TEST(NormalizedMaskConvolution, DividesEachMaskByItsSumAndLogsIt) {
  // Each mask of 2.0 sums to 18, so normalising gives weights of 1/9. The log gets one mask_sum
  // line per mask and then the timing line.
  const MaskList doubled(2, UniformMask(2.0f));  // sum 18, normalised a box filter
  const PixelBuffer source = Noise(15, 11, 9);
  PixelBuffer target;
  StringListLog log;
  EXPECT_TRUE(NormalizedMaskConvolution(source, target, doubled, log));
  EXPECT_TRUE(target == Reference(source, MaskList(2, UniformMask(2.0f / 18.0f))));
  ASSERT_EQ(log.Lines().size(), 3);
  EXPECT_EQ(log.Lines()[0], "mask_sum= 18.00");
  EXPECT_EQ(log.Lines()[1], "mask_sum= 18.00");
  EXPECT_TRUE(log.Lines()[2].startsWith("dT:") && log.Lines()[2].endsWith(" ms"));
}

TEST(SobelEdgeCentroid, MarksBothColumnsBesideAnEdgeAndCentresOnIt) {
  PixelBuffer image = BlackImage(20, 20);
  FillBlock(image, 10, 0, 10, 20, clWhite);
  PixelBuffer mask = Uniform(20, 20, 255);
  StringListLog log;
  // Columns 9 and 10 straddle the black-to-white step, so the mean x of the marked pixels is 9.5.
  const std::optional<QPoint> centre = SobelEdgeCentroid(image, mask, 50, log);
  ASSERT_TRUE(centre);
  EXPECT_EQ(*centre, QPoint(10, 10));  // 9.5 rounds to the even 10
  for (int x = 0; x < 20; ++x) EXPECT_EQ(PackTriple(Row(mask, 5)[x]), x == 9 || x == 10 ? clRed : clWhite) << x;
  ASSERT_EQ(log.Lines().size(), 3);
  EXPECT_EQ(log.Lines()[2], "x: 10,y: 10");
}

TEST(SobelEdgeCentroid, NoPixelAboveTheThresholdGivesNoCentre) {
  PixelBuffer mask = Uniform(8, 8, 255);
  StringListLog log;
  // A flat image of 90 has no gradient anywhere, so all sums are 0 and no centre is returned.
  EXPECT_FALSE(SobelEdgeCentroid(Uniform(8, 8, 90), mask, 50, log));
  EXPECT_EQ(log.Lines(), (QStringList{"sum_x:  0,sum_y  0,sum_G  0", "sum_x:  0,sum_y:  0,sum_G:  0",
                                      "no edge above threshold 50"}));
}

}  // namespace
