#include "sharpness/target_location.h"

#include <gtest/gtest.h>

#include <random>

#include "colour/patch_stats.h"
#include "imaging/buffer_ops.h"

namespace {

PixelBuffer Filled(int width, int height, QColor colour) {
  PixelBuffer buffer = NewPixelBuffer(width, height);
  buffer.fill(colour);
  return buffer;
}

// A grey picture with a black-and-white checkerboard of |cell|-pixel
// squares over |block|.
PixelBuffer PictureWithChecker(QSize size, QRect block, int cell) {
  PixelBuffer picture = Filled(size.width(), size.height(), QColor(128, 128, 128));
  for (int y = block.top(); y <= block.bottom(); ++y)
    for (int x = block.left(); x <= block.right(); ++x) {
      const uint8_t v = ((x / cell + y / cell) % 2) ? 255 : 0;
      Row(picture, y)[x] = RGBTriple{v, v, v};
    }
  return picture;
}

TEST(MarkEdgeMap, MarksEvenPixelsWhoseStepExceedsTheThreshold) {
  // Columns 0..3 grey 100, 4..7 grey 130 (a step of 30 between 3 and 4), and
  // rows from 3 on 121 (a step of 21 below row 2).
  PixelBuffer source = Filled(8, 6, QColor(100, 100, 100));
  for (int y = 0; y < 6; ++y)
    for (int x = 4; x < 8; ++x) Row(source, y)[x] = RGBTriple{130, 130, 130};
  for (int x = 0; x < 4; ++x) Row(source, 3)[x] = Row(source, 4)[x] = Row(source, 5)[x] = RGBTriple{121, 121, 121};
  const EdgeMap map = MarkEdgeMap(source, 20, 0, 0, 8, 6);
  ASSERT_EQ(map.mask.size(), QSize(8, 6));
  // Only even columns are tested: column 3's step to 4 is never seen; the
  // step of 21 below row 2 is, at columns 0 and 2.
  EXPECT_EQ(map.count, 2);
  EXPECT_EQ(map.largestStep, 21);
  EXPECT_EQ(Row(map.mask, 2)[0].red, 255 - 21);
  EXPECT_EQ(Row(map.mask, 2)[2].green, 255 - 21);
  EXPECT_EQ(Row(map.mask, 3)[0].red, 255);  // odd rows stay white
  EXPECT_EQ(MarkEdgeMap(source, 21, 0, 0, 8, 6).count, 0);  // a step equal to the threshold is not marked
  EXPECT_EQ(Row(map.crop, 0)[5].red, Row(map.crop, 0)[5].blue);  // the crop is grey
}

TEST(FindQuietestWindow, HundredPixelWindowTakesNinePasses) {
  const PixelBuffer source = PictureWithChecker({400, 400}, {150, 150, 100, 100}, 4);
  StringListLog log;
  const QuietWindow found = FindQuietestWindow(source, 150, 150, 250, 250, log);
  ASSERT_TRUE(found.ok);
  EXPECT_EQ(found.passes, 9);  // steps 50, 33, 22, 15, 10, 7, 4, 3, 2
  EXPECT_EQ(log.Lines(), QStringList{"x:150 y:150 w:100 h:100"});
}

TEST(FindQuietestWindow, MovesOntoTheBusiestNeutralWindow) {
  const QRect block(180, 140, 60, 60);
  const PixelBuffer source = PictureWithChecker({400, 400}, block, 3);
  StringListLog log;
  const QuietWindow found = FindQuietestWindow(source, 120, 120, 180, 180, log);
  ASSERT_TRUE(found.ok);
  EXPECT_TRUE(block.contains(found.centre)) << found.centre.x() << "," << found.centre.y();
  EXPECT_EQ(found.centre, found.corner + QPoint(30, 30));
  EXPECT_EQ(found.window.size(), QSize(60, 60));
}

TEST(FindQuietestWindow, CornerStaysWhenNoWindowIsNeutral) {
  const PixelBuffer red = Filled(200, 200, QColor(200, 0, 0));
  StringListLog log;
  const QuietWindow found = FindQuietestWindow(red, 70, 60, 110, 100, log);
  ASSERT_TRUE(found.ok);
  EXPECT_EQ(found.corner, QPoint(70, 60));
}

// Windows past the border are clipped and scored on what lies inside.
TEST(FindQuietestWindow, WindowsPastTheBorderAreClipped) {
  const PixelBuffer source = PictureWithChecker({100, 100}, {0, 0, 20, 20}, 2);
  StringListLog log;
  const QuietWindow found = FindQuietestWindow(source, 0, 0, 40, 40, log);
  ASSERT_TRUE(found.ok);
  EXPECT_LE(found.corner.x(), 0);
  EXPECT_LE(found.corner.y(), 0);
  EXPECT_FALSE(found.window.isNull());
}

// The search as written out plainly: every window copied (clipped to the
// source) and scored by PatchSnrAbsDev.
QPoint PlainSearch(const PixelBuffer& source, QPoint corner, QSize size) {
  for (double l = 2.0;; l *= 1.5) {
    const int m = static_cast<int>(Round(size.width() / l));
    if (m < 2) return corner;
    QPoint best = corner;
    double bestScore = 1000;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) {
        const QPoint at(corner.x() - 2 * m + j * m, corner.y() - 2 * m + i * m);
        const QRect inside = QRect(at, size) & source.rect();
        if (inside.width() < 2 || inside.height() < 2) continue;
        const PixelBuffer patch =
            CropBuffer(source, inside.left(), inside.top(), inside.right() + 1, inside.bottom() + 1);
        TRGBGray_double snr, average;
        if (!PatchSnrAbsDev(patch, snr, average)) continue;
        const double hi = std::max({average.R, average.G, average.B});
        const double lo = std::min({average.R, average.G, average.B});
        if (static_cast<float>(hi / std::max(0.001, lo)) < 1.2 && bestScore > snr.L) {
          bestScore = snr.L;
          best = at;
        }
      }
    corner = best;
  }
}

// The sliding scores choose exactly the windows that copying each window
// and scoring it chooses, also where windows reach past the borders and
// where coloured patches are ruled out.
TEST(FindQuietestWindow, SlidingScoresMatchScoringEachCopy) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> level(0, 255);
  PixelBuffer source = NewPixelBuffer(160, 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const int v = (x / 9 + y / 13) % 3 == 0 ? level(random) : 100 + level(random) / 8;
      const bool tinted = x > 100 && y < 40;
      Row(source, y)[x] = RGBTriple{static_cast<uint8_t>(v), static_cast<uint8_t>(v),
                                    static_cast<uint8_t>(tinted ? v / 2 : v)};
    }
  const QRect starts[] = {{60, 40, 30, 30}, {0, 0, 50, 40}, {130, 90, 30, 30}, {-10, 100, 40, 40}, {70, 10, 17, 64}};
  int moved = 0;
  for (const QRect& start : starts) {
    StringListLog log;
    const QuietWindow found =
        FindQuietestWindow(source, start.x(), start.y(), start.x() + start.width(), start.y() + start.height(), log);
    ASSERT_TRUE(found.ok);
    EXPECT_EQ(found.corner, PlainSearch(source, start.topLeft(), start.size()))
        << start.x() << "," << start.y() << " " << start.width() << "x" << start.height();
    moved += found.corner != start.topLeft();
  }
  EXPECT_GE(moved, 4);  // the searches really chose among windows
}

TEST(FindQuietestWindow, TooThinWindowLogsOnceAndStops) {
  const PixelBuffer source = Filled(50, 50, QColor(90, 90, 90));
  for (QSize size : {QSize(1, 10), QSize(10, 1), QSize(0, 0)}) {
    StringListLog log;
    const QuietWindow found = FindQuietestWindow(source, 5, 5, 5 + size.width(), 5 + size.height(), log);
    EXPECT_FALSE(found.ok);
    ASSERT_EQ(log.Lines().size(), 2);
    EXPECT_EQ(log.Lines()[1], "Array too small for SNR analysis");
  }
}

TEST(FindSfrBoxCenter, FindsTheBusiestPartOfTheEdgeMap) {
  // Cells of 5 pixels: the edge map tests even columns and rows only.
  const QRect block(130, 110, 50, 50);
  const PixelBuffer source = PictureWithChecker({300, 300}, block, 5);
  StringListLog log;
  const SfrBoxCenter box = FindSfrBoxCenter(source, 20, 0, 0, 300, 300, log);
  ASSERT_TRUE(box.ok);
  EXPECT_TRUE(block.adjusted(-10, -10, 10, 10).contains(box.result)) << box.result.x() << "," << box.result.y();
  ASSERT_EQ(log.Lines().size(), 4);
  EXPECT_EQ(log.Lines()[0], "org area:x0:  0 y0:  0 x1:300 y1:300");
  EXPECT_EQ(log.Lines()[1], "x:100 y:100 w:100 h:100");
  EXPECT_EQ(log.Lines()[3], QString("result: %1 %2").arg(box.result.x(), 3).arg(box.result.y(), 3));
  EXPECT_EQ(box.search.window.size(), QSize(100, 100));
}

// Crops of 1 x 1, 2 x 2 and 5 x 5 give an edge map too small to search.
TEST(FindSfrBoxCenter, TinyCropsStopAfterOneMessage) {
  const PixelBuffer source = Filled(50, 50, QColor(90, 90, 90));
  for (int size : {1, 2, 5}) {
    StringListLog log;
    const SfrBoxCenter box = FindSfrBoxCenter(source, 20, 10, 10, 10 + size, 10 + size, log);
    EXPECT_FALSE(box.ok);
    EXPECT_EQ(log.Lines().count("Array too small for SNR analysis"), 1);
    EXPECT_FALSE(log.Lines().last().startsWith("result"));
  }
}

// The checker at the top-left draws the search past the border: the corner
// it chose is logged and used as it is.
TEST(SearchIdenMark, LogsAndUsesTheCornerTheSearchChoseEvenPastTheBorder) {
  const PixelBuffer source = PictureWithChecker({200, 200}, {0, 0, 30, 30}, 2);
  StringListLog log;
  const QuietWindow found = SearchIdenMark(source, QRect(10, 10, 60, 60), log);
  ASSERT_TRUE(found.ok);
  StringListLog searchLog;
  const QuietWindow search = FindQuietestWindow(source, 10, 10, 70, 70, searchLog);
  EXPECT_EQ(found.corner, search.corner);
  EXPECT_LT(std::min(found.corner.x(), found.corner.y()), 0);
  EXPECT_EQ(found.centre, found.corner + QPoint(30, 30));
  EXPECT_EQ(log.Lines().at(1), QString("left-top[%1 %2]").arg(found.corner.x(), 3).arg(found.corner.y(), 3));
  EXPECT_EQ(log.Lines().at(2), QString("center  [%1 %2]").arg(found.centre.x(), 3).arg(found.centre.y(), 3));
}

TEST(PeakEdges, MarksStepsAboveTheThresholdsAndWeighsTheCentroid) {
  // One bright pixel at (5, 4) on black: steps at (4, 4), (5, 3) and (5, 4).
  PixelBuffer image = Filled(10, 8, Qt::black);
  Row(image, 4)[5] = RGBTriple{0, 0, 90};  // red 90
  PixelBuffer mask = Filled(10, 8, Qt::white);
  const PeakEdges peaks = FindPeakEdges(image, 20, 20, 20, &mask);
  EXPECT_EQ(peaks.count, 3);
  EXPECT_EQ(peaks.largestRedStep, 90);
  ASSERT_TRUE(peaks.centroid);
  EXPECT_DOUBLE_EQ(peaks.centroid->x(), (4 + 5 + 5) / 3.0 - 1);
  EXPECT_DOUBLE_EQ(peaks.centroid->y(), (4 + 3 + 4) / 3.0 - 1);
  EXPECT_EQ(PackTriple(Row(mask, 4)[4]), clYellow);
  EXPECT_EQ(PackTriple(Row(mask, 0)[0]), clWhite);
  EXPECT_EQ(PeakCentroidPixel(peaks, image.size()), QPoint(4, 3));

  StringListLog log;
  LogPeakEdges(peaks, 20, 20, 20, log);
  ASSERT_EQ(log.Lines().size(), 3);
  EXPECT_EQ(log.Lines()[0], "Sum X:3.67 Y:2.67");
  EXPECT_EQ(log.Lines()[1], QString("Delta T=%1 ms, Peak Count=3, Max Delta=90").arg(peaks.milliseconds));
  EXPECT_EQ(log.Lines()[2], "Centroid Pos X:3.7 Y:2.7");
}

// Uniform images, threshold 255 and tiny images have no peak pixel: the log
// says so and nothing is drawn; threshold 0 marks every step of 1.
TEST(PeakEdges, ThresholdsAndImagesWithoutPeaks) {
  PixelBuffer ramp = NewPixelBuffer(6, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) Row(ramp, y)[x] = RGBTriple{0, 0, static_cast<uint8_t>(x * 51)};
  struct Case {
    const char* name;
    PixelBuffer image;
    int threshold;
    int count;
  };
  const std::vector<Case> cases = {
      {"uniform", Filled(30, 20, QColor(70, 70, 70)), 20, 0},
      {"1 x 1", Filled(1, 1, Qt::white), 0, 0},
      {"threshold 255", ramp, 255, 0},
      {"threshold 0", ramp, 0, 25},
      {"threshold 50", ramp, 50, 25},
      {"threshold 51", ramp, 51, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PixelBuffer mask = Filled(c.image.width(), c.image.height(), Qt::white);
    const PeakEdges peaks = FindPeakEdges(c.image, c.threshold, c.threshold, c.threshold, &mask);
    EXPECT_EQ(peaks.count, c.count);
    EXPECT_EQ(peaks.centroid.has_value(), c.count > 0);
    if (c.count > 0) continue;
    EXPECT_FALSE(PeakCentroidPixel(peaks, c.image.size()));
    StringListLog log;
    LogPeakEdges(peaks, c.threshold, c.threshold, c.threshold, log);
    EXPECT_EQ(log.Lines().last(), QString("No step exceeded the thresholds R:%1 G:%1 B:%1").arg(c.threshold));
    EXPECT_FALSE(log.Lines().join("|").contains("Centroid"));
  }
}

}  // namespace
