#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "regions/grouping.h"
#include "regions_fixtures.h"

namespace {

constexpr ColorRange kBright{150, 255, 150, 255, 150, 255};

// The scan of the square merge done the plain way: every pixel tests the
// boxes of all groups in creation order.
std::vector<SquareGroup> PlainSquareScan(const PixelBuffer& image, const ColorRange& range, int d) {
  std::vector<SquareGroup> groups;
  for (int y = 1; y < image.height() - 1; ++y)
    for (int x = 1; x < image.width() - 1; ++x) {
      const RGBTriple p = Row(image, y)[x];
      if (!InRange(range, p)) continue;
      SquareGroup* taker = nullptr;
      for (SquareGroup& g : groups)
        if (g.Contains(x, y)) {
          taker = &g;
          break;
        }
      if (!taker) {
        groups.push_back({x, y, p.red, p.green, p.blue, 1, x - d, y - d, x + d, y + d});
        continue;
      }
      taker->left = std::min(taker->left, x - d);
      taker->top = std::min(taker->top, y - d);
      taker->right = std::max(taker->right, x + d);
      taker->bottom = std::max(taker->bottom, y + d);
      taker->sumX += x, taker->sumY += y, ++taker->n;
      taker->sumR += p.red, taker->sumG += p.green, taker->sumB += p.blue;
    }
  return groups;
}

// A 40 x 40 white blob at (500, 60) in a 1920-pixel-wide image: the join
// radius of the default divisor 12 is 160.
TEST(Grouping, OneBlobIsOneGroupForEveryMethod) {
  PixelBuffer image = BlackImage(1920, 160);
  FillBlock(image, 500, 60, 40, 40, clWhite);

  const TColor_group_Array centroid = CentroidGrouping(image, kBright, 12);
  ASSERT_EQ(centroid.size(), 1u);
  // Mean 519.5 and 79.5 round to the even neighbours.
  EXPECT_EQ(centroid[0], (TColor_group_Row{520, 80, 1600, 600}));

  const TColor_group_Array weighted = WeightedCentroidGrouping(image, kBright, 12, 4, 1, 22);
  ASSERT_EQ(weighted.size(), 1u);
  EXPECT_EQ(weighted[0], (TColor_group_Row{520, 80, 1600, 4 * 520 + 80}));

  const TColor_group_Array square = SquareMergeGrouping(image, kBright, 12, 4, 1, 22);
  ASSERT_EQ(square.size(), 1u);
  // Weight 4 * 519.5 + 79.5 = 2157.5 rounds to even; the box reaches 12
  // beyond the outermost blob pixels (500..539, 60..99) on each side.
  EXPECT_EQ(square[0], (TColor_group_Row{520, 80, 1600, 2158, 255, 255, 255, 488, 48, 551, 111}));
}

TEST(Grouping, TwoBlobsAHundredApartJoinByCentreButNotBySquare) {
  PixelBuffer image = BlackImage(1920, 120);
  FillBlock(image, 300, 40, 20, 20, clWhite);
  FillBlock(image, 420, 40, 20, 20, clWhite);
  EXPECT_EQ(CentroidGrouping(image, kBright, 12).size(), 1u);
  EXPECT_EQ(WeightedCentroidGrouping(image, kBright, 12, 4, 1, 22).size(), 1u);
  const TColor_group_Array square = SquareMergeGrouping(image, kBright, 12, 4, 1, 22);
  ASSERT_EQ(square.size(), 2u);
  EXPECT_EQ(square[0][kSquareCount], 400);
  EXPECT_EQ(square[1][kSquareCount], 400);
  EXPECT_LT(square[0][kSquareX], square[1][kSquareX]);
}

TEST(Grouping, AGroupOfExactlyTheAreaThresholdSurvives) {
  PixelBuffer image = BlackImage(300, 40);
  FillBlock(image, 20, 10, 11, 2, clWhite);  // 22 pixels
  for (int A : {21, 22, 23}) {
    const size_t kept = A <= 22 ? 1 : 0;
    EXPECT_EQ(WeightedCentroidGrouping(image, kBright, 12, 4, 1, A).size(), kept) << "A " << A;
    EXPECT_EQ(SquareMergeGrouping(image, kBright, 12, 4, 1, A).size(), kept) << "A " << A;
  }
}

TEST(Grouping, TheOutermostPixelsAndTinyImagesGiveNoGroups) {
  PixelBuffer frame = BlackImage(20, 10);
  FillBlock(frame, 0, 0, 20, 1, clWhite);
  FillBlock(frame, 0, 9, 20, 1, clWhite);
  FillBlock(frame, 0, 0, 1, 10, clWhite);
  FillBlock(frame, 19, 0, 1, 10, clWhite);
  PixelBuffer tiny = BlackImage(2, 5);
  tiny.fill(Qt::white);
  for (const PixelBuffer& image : {frame, tiny, PixelBuffer()}) {
    EXPECT_TRUE(CentroidGrouping(image, kBright, 12).empty());
    EXPECT_TRUE(SquareMergeGrouping(image, kBright, 12, 4, 1, 1).empty());
  }
}

TEST(Grouping, ARangeWithMinimumAboveMaximumSelectsNothing) {
  PixelBuffer image = BlackImage(50, 50);
  image.fill(Qt::white);
  const ColorRange inverted{255, 150, 150, 255, 150, 255};
  EXPECT_TRUE(CentroidGrouping(image, inverted, 12).empty());
  EXPECT_TRUE(WeightedCentroidGrouping(image, inverted, 12, 4, 1, 1).empty());
  EXPECT_TRUE(SquareMergeGrouping(image, inverted, 12, 4, 1, 1).empty());
}

// A white 4000 x 3000 area with the join radius as wide as the image: one
// group of 12 million pixels whose coordinate sums pass 2^31.
TEST(Grouping, CentroidSumsDoNotOverflowOnLargeGroups) {
  PixelBuffer image = NewPixelBuffer(4000, 3000);
  image.fill(Qt::white);
  const TColor_group_Array table = CentroidGrouping(image, kBright, 1);
  ASSERT_EQ(table.size(), 1u);
  // Mean x 1999.5 and mean y 1499.5 round to the even neighbours.
  EXPECT_EQ(table[0], (TColor_group_Row{2000, 1500, 3998 * 2998, 3500}));
}

// Scan order A (10, 10), B (22, 10), C (16, 16) with half-size 4: A's box
// misses B's, C's box overlaps both. A takes C in, and its grown box now
// overlaps B, but B was already passed over and is not compared again.
TEST(SquareMerge, FoldsInGroupOrderWithoutGoingBack) {
  PixelBuffer image = BlackImage(40, 30);
  SetPixel(image, 10, 10, PackColor(200, 160, 150));
  SetPixel(image, 22, 10, PackColor(180, 180, 180));
  SetPixel(image, 16, 16, PackColor(250, 255, 151));
  const TColor_group_Array table = SquareMergeGrouping(image, kBright, 4, 1, 1, 1);
  ASSERT_EQ(table.size(), 2u);
  // A + C: centre and colour are count-weighted means, the box holds both,
  // and the weight stays A's (10 + 10), not the new centre's (13 + 13).
  EXPECT_EQ(table[0], (TColor_group_Row{13, 13, 2, 20, 225, 208, 150, 6, 6, 20, 20}));
  EXPECT_EQ(table[1], (TColor_group_Row{22, 10, 1, 32, 180, 180, 180, 18, 6, 26, 14}));
}

TEST(SquareMerge, BoxesThatOnlyTouchStaySeparate) {
  // Half-size 2: (10, 10) has the box [8, 12) and (14, 10) the box [12, 16).
  PixelBuffer image = BlackImage(30, 20);
  SetPixel(image, 10, 10, clWhite);
  SetPixel(image, 14, 10, clWhite);
  EXPECT_EQ(SquareMergeGrouping(image, kBright, 2, 1, 1, 1).size(), 2u);
  SetPixel(image, 13, 10, clWhite);  // its box [11, 15) overlaps the first
  EXPECT_EQ(SquareMergeGrouping(image, kBright, 2, 1, 1, 1).size(), 1u);
}

// With half-size 1 every pixel would be a group of its own and the merge
// would compare them all with each other; the merge uses 2 instead.
TEST(SquareMerge, AHalfSizeBelowTwoIsTakenAsTwo) {
  PixelBuffer image = BlackImage(400, 400);
  FillBlock(image, 50, 50, 300, 300, clWhite);
  const TColor_group_Array two = SquareMergeGrouping(image, kBright, 2, 4, 1, 22);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0][kSquareCount], 90000);
  for (int d : {1, 0, -3}) EXPECT_EQ(SquareMergeGrouping(image, kBright, d, 4, 1, 22), two) << "d " << d;
}

// The indexed scan finds the same groups, in the same order, as testing
// every box: random blobs and noise of several densities and half-sizes.
TEST(SquareMerge, IndexedScanMatchesThePlainScan) {
  std::mt19937 random(2024);
  for (int round = 0; round < 12; ++round) {
    const int width = 40 + static_cast<int>(random() % 300);
    const int height = 40 + static_cast<int>(random() % 200);
    PixelBuffer image = BlackImage(width, height);
    const int blobs = static_cast<int>(random() % 60);
    for (int b = 0; b < blobs; ++b) {
      const int w = 1 + static_cast<int>(random() % 30), h = 1 + static_cast<int>(random() % 30);
      const int x = static_cast<int>(random() % (width - w)), y = static_cast<int>(random() % (height - h));
      const int v = 100 + static_cast<int>(random() % 156);
      FillBlock(image, x, y, w, h, PackColor(v, v, 255 - v / 2));
    }
    const int noise = static_cast<int>(random() % 2000);
    for (int i = 0; i < noise; ++i)
      SetPixel(image, static_cast<int>(random() % width), static_cast<int>(random() % height),
               PackColor(200, 200, 200));
    for (int d : {2, 3, 7, 12, 40}) {
      EXPECT_EQ(SquareMergeScan(image, kBright, d), PlainSquareScan(image, kBright, d))
          << "round " << round << " d " << d;
    }
  }
}

}  // namespace
