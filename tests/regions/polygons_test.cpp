#include "regions/polygons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "regions/regions_fixtures.h"

namespace {

constexpr ColorRange kWhiteOnly{255, 255, 255, 255, 255, 255};

// The squares' centres as written down: each row but the last walked pixel
// by pixel with InRange.
std::vector<uint8_t> LiteralCentres(const PixelBuffer& source, const ColorRange& range, int d) {
  const int W = source.width(), H = source.height();
  std::vector<uint8_t> centres(size_t(W) * H, 0);
  if (d < 1) return centres;
  for (int y = 0; y + 1 < H; ++y) {
    const RGBTriple* row = Row(source, y);
    int x = 0;
    while (x < W - 1) {
      if (!InRange(range, row[x])) {
        ++x;
        continue;
      }
      centres[size_t(y) * W + x] = 1;
      x += d;
      if (x > W - 1) break;
      if (InRange(range, row[x])) continue;
      for (int k = x; k >= x - d; --k)
        if (InRange(range, row[k])) {
          centres[size_t(y) * W + k] = 1;
          break;
        }
    }
  }
  return centres;
}

// The dilation as written down: every square painted pixel by pixel.
PixelBuffer PaintedDilation(const PixelBuffer& source, const ColorRange& range, int d) {
  const int W = source.width(), H = source.height();
  PixelBuffer mask = BlackImage(W, H);
  const std::vector<uint8_t> centres = LiteralCentres(source, range, d);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!centres[size_t(y) * W + x]) continue;
      for (int py = std::max(0, y - d); py < std::min(H, y + d); ++py)
        for (int px = std::max(0, x - d); px < std::min(W, x + d); ++px) Row(mask, py)[px] = {255, 255, 255};
    }
  return mask;
}

// The chaining as written down: each neighbour is searched for among the
// points not yet chained, from the current one to the end of the list.
TArrayOfArrayOfTPoint LiteralChains(TArrayOfTPoint L) {
  const int dx[8] = {-1, 0, 1, 1, 1, 0, -1, -1}, dy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
  std::vector<int> ends;
  int e = 0;
  const int n = L.size();
  for (int pos = 0; pos < n - 1; ++pos) {
    bool matched = false;
    for (int t = 0; t < 8 && !matched; ++t) {
      const QPoint c = L[pos] + QPoint(dx[e], dy[e]);
      for (int i = pos; i < n; ++i) {
        if (L[i] != c) continue;
        std::swap(L[i], L[pos + 1]);
        matched = true;
        break;
      }
      e = matched ? (e + 5) % 8 : (e + 1) % 8;
    }
    if (!matched) {
      ends.push_back(pos);
      e = 0;
    }
  }
  ends.push_back(n - 1);
  TArrayOfArrayOfTPoint chains;
  int first = 0;
  for (int end : ends) {
    chains.append(L.mid(first, end - first + 1));
    first = end + 1;
  }
  return chains;
}

// The boundary as written down: rows 1 .. H-2, a white pixel with a
// neighbour inside the buffer that is not white.
TArrayOfTPoint LiteralBoundary(const PixelBuffer& mask) {
  const auto white = [&](int x, int y) {
    return x < 0 || x >= mask.width() || y < 0 || y >= mask.height() || Row(mask, y)[x].blue == 255;
  };
  TArrayOfTPoint points;
  for (int y = 1; y + 1 < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x)
      if (Row(mask, y)[x].blue == 255 && !(white(x - 1, y) && white(x + 1, y) && white(x, y - 1) && white(x, y + 1)))
        points.append(QPoint(x, y));
  return points;
}

PixelBuffer RandomSpeckles(std::mt19937& random, int w, int h, double density) {
  PixelBuffer image = BlackImage(w, h);
  std::bernoulli_distribution on(density);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (on(random)) Row(image, y)[x] = {255, 255, 255};
  return image;
}

bool SameBuffer(const PixelBuffer& a, const PixelBuffer& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (!std::equal(Row(a, y), Row(a, y) + a.width(), Row(b, y),
                    [](RGBTriple p, RGBTriple q) { return p.red == q.red && p.green == q.green && p.blue == q.blue; }))
      return false;
  return true;
}

}  // namespace

TEST(DilateInRangePixels, RunningWindowEqualsPaintedSquares) {
  std::mt19937 random(7);
  for (const int d : {1, 2, 3, 5, 12, 40})
    for (const double density : {0.002, 0.05, 0.6}) {
      const PixelBuffer image = RandomSpeckles(random, 97, 61, density);
      EXPECT_TRUE(SameBuffer(DilateInRangePixels(image, kWhiteOnly, d), PaintedDilation(image, kWhiteOnly, d)))
          << "d " << d << " density " << density;
    }
}

// Channel values scattered around the range's bounds, ranges that select
// nothing, one value or everything, and half-sizes from 1 to beyond the
// picture: the row scan over in-range bytes places the squares where the
// pixel walk does.
TEST(DilateInRangePixels, CentresAndMaskEqualTheLiteralWalkForAnyRange) {
  const ColorRange ranges[] = {
      {100, 180, 20, 240, 60, 61}, {0, 255, 0, 255, 0, 255}, {255, 255, 0, 0, 128, 128},
      {0, 0, 0, 255, 0, 255},      {181, 180, 0, 255, 0, 255}, {0, 255, 0, 255, 200, 100}, {1, 254, 0, 127, 128, 255},
  };
  std::mt19937 random(17);
  const std::array<uint8_t, 12> values{0, 1, 20, 59, 60, 61, 62, 100, 127, 128, 180, 255};
  std::uniform_int_distribution<size_t> pick(0, values.size() - 1);
  for (const ColorRange& range : ranges) {
    PixelBuffer image = NewPixelBuffer(83, 37);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) Row(image, y)[x] = {values[pick(random)], values[pick(random)], values[pick(random)]};
    for (const int d : {-1, 0, 1, 2, 7, 90}) {
      EXPECT_EQ(DilationCentres(image, range, d), LiteralCentres(image, range, d))
          << "range " << int(range.Rmin) << ".." << int(range.Rmax) << " d " << d;
      EXPECT_TRUE(SameBuffer(DilateInRangePixels(image, range, d), PaintedDilation(image, range, d)))
          << "range " << int(range.Rmin) << ".." << int(range.Rmax) << " d " << d;
    }
  }
}

TEST(DilateInRangePixels, SquaresEveryDPixelsAndAtTheRunEnd) {
  // A run x = 2..8 in row 3 with d = 3: squares at 2, 5, 8 (the step to 11
  // overshoots the run, whose right end 8 is found searching back).
  PixelBuffer image = BlackImage(20, 8);
  FillBlock(image, 2, 3, 7, 1, clWhite);
  const std::vector<uint8_t> centres = DilationCentres(image, kWhiteOnly, 3);
  std::vector<int> xs;
  for (int x = 0; x < 20; ++x)
    if (centres[3 * 20 + x]) xs.push_back(x);
  EXPECT_EQ(xs, (std::vector<int>{2, 5, 8}));
  // Square (x - d .. x + d - 1): columns -1..10 cut to 0..10, rows 0..5.
  const PixelBuffer mask = DilateInRangePixels(image, kWhiteOnly, 3);
  EXPECT_EQ(Row(mask, 5)[10].blue, 255);
  EXPECT_EQ(Row(mask, 5)[11].blue, 0);
  EXPECT_EQ(Row(mask, 6)[10].blue, 0);
}

TEST(DilateInRangePixels, LastRowAndColumnAreNeverExamined) {
  PixelBuffer image = BlackImage(10, 10);
  SetPixel(image, 9, 4, clWhite);
  SetPixel(image, 4, 9, clWhite);
  const std::vector<uint8_t> centres = DilationCentres(image, kWhiteOnly, 2);
  EXPECT_EQ(std::count(centres.begin(), centres.end(), 1), 0);
  // A one-pixel picture and a zero half-size give a black mask.
  PixelBuffer one = BlackImage(1, 1);
  SetPixel(one, 0, 0, clWhite);
  EXPECT_EQ(Row(DilateInRangePixels(one, kWhiteOnly, 12), 0)[0].blue, 0);
  EXPECT_EQ(Row(DilateInRangePixels(BlackImage(8, 8), {0, 0, 0, 0, 0, 0}, 0), 3)[3].blue, 0);
}

TEST(DilatedInRangeMask, HoldsTheWhiteOfThePaintedMask) {
  std::mt19937 random(23);
  for (const int d : {0, 1, 4, 30}) {
    const PixelBuffer image = RandomSpeckles(random, 71, 45, 0.01);
    const ByteMask bytes = DilatedInRangeMask(image, kWhiteOnly, d);
    EXPECT_EQ(bytes.width, 71);
    EXPECT_EQ(bytes.height, 45);
    EXPECT_EQ(bytes.bytes, WhiteBytes(DilateInRangePixels(image, kWhiteOnly, d)).bytes) << "d " << d;
  }
}

// Only the blue byte counts; widths of 1 and 2 have no inner columns, and
// widths off a multiple of eight leave a partial word at the row's end.
TEST(MaskBoundaryPixels, EqualsTheNeighbourRuleOnRandomMasks) {
  std::mt19937 random(29);
  const struct {
    int w, h;
    double density;
  } cases[] = {{1, 9, 0.7}, {2, 7, 0.6}, {8, 5, 0.5}, {13, 11, 0.8}, {67, 40, 0.5}, {67, 40, 0.97}};
  for (const auto& c : cases) {
    PixelBuffer mask = RandomSpeckles(random, c.w, c.h, c.density);
    // Pixels that are white but for the blue byte are black to the rule.
    for (int y = 0; y < c.h; y += 3) Row(mask, y)[c.w / 2] = {254, 255, 255};
    for (int y = 1; y < c.h; y += 3) Row(mask, y)[0] = {255, 0, 0};
    const TArrayOfTPoint expected = LiteralBoundary(mask);
    EXPECT_EQ(MaskBoundaryPixels(mask), expected) << c.w << "x" << c.h;
    EXPECT_EQ(MaskBoundaryPixels(WhiteBytes(mask)), expected) << c.w << "x" << c.h;
    if (c.w == 67) {
      EXPECT_GT(expected.size(), 100);
    }
  }
}

TEST(TraceMaskOutlines, ChainsABlockClockwise) {
  PixelBuffer mask = BlackImage(5, 5);
  FillBlock(mask, 1, 1, 3, 3, clWhite);
  TArrayOfArrayOfTPoint chains;
  ASSERT_TRUE(TraceMaskOutlines(mask, chains));
  ASSERT_EQ(chains.size(), 1);
  EXPECT_EQ(chains[0], (TArrayOfTPoint{{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}}));
}

TEST(TraceMaskOutlines, FewerThanThreeBoundaryPixelsTraceNothing) {
  PixelBuffer mask = BlackImage(6, 6);
  SetPixel(mask, 2, 2, clWhite);
  SetPixel(mask, 4, 4, clWhite);
  TArrayOfArrayOfTPoint chains{{QPoint(9, 9)}};
  EXPECT_FALSE(TraceMaskOutlines(mask, chains));
  EXPECT_TRUE(chains.isEmpty());
  // All white: every pixel has white or no neighbours, so none is boundary.
  PixelBuffer white = BlackImage(6, 6);
  FillBlock(white, 0, 0, 6, 6, clWhite);
  EXPECT_FALSE(TraceMaskOutlines(white, chains));
  EXPECT_FALSE(TraceMaskOutlines(BlackImage(1, 1), chains));
}

TEST(TraceMaskOutlines, GridChainingEqualsTheListSearchOnRandomMasks) {
  std::mt19937 random(11);
  for (int round = 0; round < 12; ++round) {
    // Dilated masks (odd rounds) get sparse speckles, so they keep outlines.
    const double density = std::array{0.05, 0.001, 0.3, 0.01}[round % 4];
    const PixelBuffer speckles = RandomSpeckles(random, 80 + round, 50 + 2 * round, density);
    // Dilated masks give long outlines; raw speckles many short chains.
    const PixelBuffer mask = round % 2 ? DilateInRangePixels(speckles, kWhiteOnly, 1 + round % 5) : speckles;
    const TArrayOfTPoint boundary = MaskBoundaryPixels(mask);
    ASSERT_GE(boundary.size(), 3) << "round " << round;
    const TArrayOfArrayOfTPoint expected = LiteralChains(boundary);
    EXPECT_EQ(ChainBoundaryPixels(boundary), expected) << "round " << round;
    EXPECT_GT(expected.size(), 0);
    // The chaining takes the points in any order.
    TArrayOfTPoint shuffled = boundary;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    EXPECT_EQ(ChainBoundaryPixels(shuffled), LiteralChains(shuffled)) << "round " << round;
  }
}

TEST(PointToSegmentDistance, NearestPointRoundedToWholePixels) {
  struct Case {
    QPoint p, a, b;
    double distance;
  } cases[] = {
      {{3, 4}, {0, 0}, {0, 0}, 5},            // zero length: to A
      {{-3, 4}, {0, 0}, {10, 0}, 5},          // t < 0: to A
      {{13, 4}, {0, 0}, {10, 0}, 5},          // t > 1: to B
      {{5, 3}, {0, 0}, {10, 0}, 3},           // foot inside
      {{1, 0}, {0, 0}, {2, 1}, 0},            // foot (0.8, 0.4) rounds to (1, 0)
      {{2, 0}, {0, 0}, {2, 2}, std::sqrt(2)}, // foot (1, 1)
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(PointToSegmentDistance(c.p, c.a, c.b), c.distance) << c.p.x();
}

TEST(SimplifyPolyline, KeepsCornersAndRepeatsTheEndOfALastRun) {
  const TArrayOfTPoint line{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  const TArrayOfTPoint corner{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};
  struct Case {
    TArrayOfTPoint chain;
    float s;
    TArrayOfTPoint expected;
  } cases[] = {
      {line, 0, line},                                  // no shift: every point
      {{{0, 0}, {5, 5}}, 3, {{0, 0}, {5, 5}}},          // two points stay
      {line, 1, {{0, 0}, {4, 0}, {4, 0}}},              // the run reaches the end: repeated
      {{{0, 0}, {1, 0}, {2, 0}}, 2, {{0, 0}, {2, 0}, {2, 0}}},
      {corner, 1, {{0, 0}, {2, 1}, {2, 2}}},            // ends before the corner is passed
  };
  for (const Case& c : cases) EXPECT_EQ(SimplifyPolyline(c.chain, c.chain.size() - 1, c.s), c.expected);
}

TEST(PointInPolygon, EvenOddRule) {
  const TArrayOfTPoint square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(PointInPolygon({5, 5}, square));
  EXPECT_FALSE(PointInPolygon({15, 5}, square));
  EXPECT_FALSE(PointInPolygon({5, -1}, square));
  // Two overlapping squares in one outline: the overlap is outside.
  const TArrayOfTPoint twice{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}};
  EXPECT_TRUE(PointInPolygon({2, 2}, twice));
  EXPECT_FALSE(PointInPolygon({7, 7}, twice));
  EXPECT_TRUE(PointInPolygon({12, 12}, twice));
  EXPECT_FALSE(PointInPolygon({1, 1}, TArrayOfTPoint{}));
}
