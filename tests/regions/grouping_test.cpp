#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "regions/group_table.h"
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

// With half-size 1 the square of a pixel holds no later pixel: every pixel
// starts a group, and the fold alone joins them. A solid block becomes one
// group; pixels two apart on a diagonal stay apart, as with any boxes that
// only touch.
TEST(SquareMerge, AHalfSizeOfOneJoinsThroughTheFold) {
  PixelBuffer image = BlackImage(400, 400);
  FillBlock(image, 50, 50, 300, 300, clWhite);
  const TColor_group_Array block = SquareMergeGrouping(image, kBright, 1, 4, 1, 22);
  ASSERT_EQ(block.size(), 1u);
  EXPECT_EQ(block[0][kSquareCount], 90000);

  PixelBuffer diagonal = BlackImage(20, 20);
  SetPixel(diagonal, 5, 5, clWhite);
  SetPixel(diagonal, 7, 7, clWhite);
  SetPixel(diagonal, 12, 5, clWhite);
  SetPixel(diagonal, 13, 6, clWhite);
  EXPECT_EQ(SquareMergeGrouping(diagonal, kBright, 1, 1, 1, 1).size(), 3u);
  EXPECT_EQ(SquareMergeGrouping(diagonal, kBright, 2, 1, 1, 1).size(), 2u);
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

// The whole square merge done the plain way, step by step as described:
// the plain scan, the real-valued rows, the fold that erases each folded row
// and compares the grown box with the row that moved into its place, the
// count threshold, rounding and the sort on the weight.
TColor_group_Array PlainSquareMerge(const PixelBuffer& image, const ColorRange& range, int d, int wx, int wy,
                                    int A) {
  struct Row {
    double cx, cy, n, weight, r, g, b;
    int left, top, right, bottom;
  };
  std::vector<Row> rows;
  for (const SquareGroup& g : PlainSquareScan(image, range, d)) {
    const double n = static_cast<double>(g.n);
    rows.push_back({g.sumX / n, g.sumY / n, n, g.sumX / n * wx + g.sumY / n * wy, g.sumR / n, g.sumG / n,
                    g.sumB / n, g.left, g.top, g.right, g.bottom});
  }
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    size_t j = i + 1;
    while (j < rows.size()) {
      Row& a = rows[i];
      const Row& b = rows[j];
      if (!(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)) {
        ++j;
        continue;
      }
      const double n = a.n + b.n;
      a.cx = (a.cx * a.n + b.cx * b.n) / n;
      a.cy = (a.cy * a.n + b.cy * b.n) / n;
      a.r = (a.r * a.n + b.r * b.n) / n;
      a.g = (a.g * a.n + b.g * b.n) / n;
      a.b = (a.b * a.n + b.b * b.n) / n;
      a.n = n;
      a.left = std::min(a.left, b.left);
      a.top = std::min(a.top, b.top);
      a.right = std::max(a.right, b.right);
      a.bottom = std::max(a.bottom, b.bottom);
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(j));
    }
  }
  TColor_group_Array table;
  const auto round = [](double v) { return static_cast<int32_t>(std::nearbyint(v)); };
  for (const Row& m : rows)
    if (m.n >= A)
      table.push_back({round(m.cx), round(m.cy), round(m.n), round(m.weight), round(m.r), round(m.g), round(m.b),
                       m.left, m.top, m.right, m.bottom});
  SortRowsByColumn(table, 0, static_cast<int>(table.size()) - 1, kSquareWeight);
  return table;
}

// The merge that walks a list of the rows still standing and stops at the
// first row below the growing box gives the plain merge's table, at every
// half-size down to 1 where every pixel starts a row.
TEST(SquareMerge, FastMergeMatchesThePlainMerge) {
  std::mt19937 random(77);
  for (int round = 0; round < 10; ++round) {
    const int width = 30 + static_cast<int>(random() % 150);
    const int height = 30 + static_cast<int>(random() % 120);
    PixelBuffer image = BlackImage(width, height);
    const int blobs = static_cast<int>(random() % 25);
    for (int b = 0; b < blobs; ++b) {
      const int w = 1 + static_cast<int>(random() % 12), h = 1 + static_cast<int>(random() % 12);
      const int x = static_cast<int>(random() % (width - w)), y = static_cast<int>(random() % (height - h));
      FillBlock(image, x, y, w, h, PackColor(200, 180 + static_cast<int>(random() % 70), 220));
    }
    const int noise = static_cast<int>(random() % 400);
    for (int i = 0; i < noise; ++i)
      SetPixel(image, static_cast<int>(random() % width), static_cast<int>(random() % height),
               PackColor(160 + static_cast<int>(random() % 90), 200, 200));
    for (int d : {1, 2, 3, 7, 12}) {
      for (int A : {1, 5}) {
        EXPECT_EQ(SquareMergeGrouping(image, kBright, d, 4, 1, A), PlainSquareMerge(image, kBright, d, 4, 1, A))
            << "round " << round << " d " << d << " A " << A;
      }
    }
  }
}

}  // namespace
