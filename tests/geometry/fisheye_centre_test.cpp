#include "geometry/fisheye_centre.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>

#include "fisheye_chart.h"
#include "imaging/buffer_ops.h"
#include "imaging/image_ops.h"
#include "imaging/buffer_ops.h"
#include "regions/mask_filters.h"

namespace {

constexpr PackedColor kPurple = PackColor(128, 0, 128);

struct Search {
  FishEyeResult result;
  QStringList lines;
};

Search RunSearch(const PixelBuffer& image, const FishEyeParameters& parameters = FishEyeSearchParameters()) {
  StringListLog log;
  Search search{FindFishEyeCentre(image, parameters, log), {}};
  search.lines = log.Lines();
  return search;
}

TEST(FindFishEyeCentre, LogsEveryStepOfACentredChart) {
  const Search s = RunSearch(DotsChart({1920, 1080}, ThreeDots({960, 540}, 320, 240)));
  ASSERT_TRUE(s.result.ok) << s.lines.join('\n').toStdString();
  ASSERT_EQ(s.lines.size(), 12);
  // The first search box has half-size Round(1080 x 0.14) = 151 around the
  // probe (960 + 347, 540 + 347); the dot at (1280, 780) lies at (124, 44)
  // in it, and at the middle of the 60-pixel refinement box.
  EXPECT_TRUE(s.lines[0].startsWith("sub x:124 y:44 valie cnt:")) << s.lines[0].toStdString();
  EXPECT_TRUE(s.lines[1].startsWith("sub1 x:30 y:30 valie cnt:")) << s.lines[1].toStdString();
  EXPECT_EQ(s.lines[2], "main1 x:1280 y:780 ");
  EXPECT_EQ(s.lines[5], "main1 x:640 y:780 ");
  EXPECT_EQ(s.lines[8], "main1 x:640 y:300 ");
  EXPECT_EQ(s.lines[9], "center[ x:960 y:540 ], r:400.00");
  EXPECT_EQ(s.lines[10], "delta[ x:  0 y:  0 ] ");
  EXPECT_TRUE(QRegularExpression("^take \\d+ mS$").match(s.lines[11]).hasMatch());
  EXPECT_EQ(s.result.delta, QPoint(0, 0));
  const OverlayMark& box = s.result.overlay.front();
  EXPECT_EQ(box.kind, OverlayMark::Kind::Rectangle);
  EXPECT_EQ(QRect(QPoint(box.x1, box.y1), QPoint(box.x2, box.y2)), QRect(QPoint(1156, 736), QPoint(1458, 1038)));
  EXPECT_EQ(box.colour, kPurple);
  EXPECT_EQ(box.penWidth, 3);
  // The crop pane is left with the refinement box of the last mark.
  EXPECT_EQ(s.result.crop.size(), QSize(60, 60));
}

// Charts drawn around a known centre: centred, off-centre, on a portrait
// frame, and dots at angles whose positions are rounded to pixels.
TEST(FindFishEyeCentre, FindsTheCentreOfDrawnCharts) {
  auto onCircle = [](QPoint c, double r, std::initializer_list<double> degrees) {
    std::vector<QPoint> dots;
    for (double d : degrees)
      dots.push_back(c + QPoint(static_cast<int>(std::lround(r * std::cos(d * M_PI / 180))),
                                static_cast<int>(std::lround(r * std::sin(d * M_PI / 180)))));
    return dots;
  };
  const struct {
    const char* name;
    QSize frame;
    QPoint centre;
    std::vector<QPoint> dots;
  } charts[] = {
      {"centred", {1920, 1080}, {960, 540}, ThreeDots({960, 540}, 320, 240)},
      {"off-centre", {1920, 1080}, {1010, 600}, ThreeDots({1010, 600}, 400, 300)},
      {"off-centre at angles", {1920, 1080}, {930, 525}, onCircle({930, 525}, 455, {41, 137, 222})},
      {"portrait", {1080, 1920}, {540, 960}, ThreeDots({540, 960}, 440, 500)},
      {"portrait off-centre", {1080, 1920}, {520, 1000}, onCircle({520, 1000}, 640, {50, 131, 226})},
      {"4K", {3840, 2160}, {1900, 1100}, onCircle({1900, 1100}, 980, {44, 136, 224})},
  };
  for (const auto& chart : charts) {
    for (const FishEyeParameters& parameters : {FishEyeSearchParameters(), FishEyeVariantAParameters()}) {
      SCOPED_TRACE(std::string(chart.name) + (parameters.variantA ? " variant A" : ""));
      const Search s = RunSearch(DotsChart(chart.frame, chart.dots), parameters);
      ASSERT_TRUE(s.result.ok) << s.lines.join('\n').toStdString();
      ASSERT_EQ(s.result.marks.size(), 3u);
      for (size_t i = 0; i < 3; ++i) EXPECT_EQ(s.result.marks[i], chart.dots[i]);
      EXPECT_LE(std::abs(s.result.centre.x() - chart.centre.x()), 1);
      EXPECT_LE(std::abs(s.result.centre.y() - chart.centre.y()), 1);
      const QPoint frameCentre(chart.frame.width() / 2, chart.frame.height() / 2);
      EXPECT_EQ(s.result.delta, s.result.centre - frameCentre);
    }
  }
}

// The filters run on neighbourhood sums; they must give the bytes of the
// general mask convolution, the threshold and the framed edge mask.
TEST(FindFishEyeCentre, FirstMarkEqualsTheGeneralFilterChain) {
  PixelBuffer image = DotsChart({640, 360}, ThreeDots({320, 180}, 110, 80), 9);
  // Texture and colour, so that smoothing and rounding matter.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      RGBTriple& p = Row(image, y)[x];
      p.red = static_cast<uint8_t>(std::min(255, p.red + (x * 7 + y * 13) % 97));
      p.green = static_cast<uint8_t>(std::min(255, p.green + (x * 3 + y * 5) % 61));
      p.blue = static_cast<uint8_t>(p.blue / 2 + (x ^ y) % 50);
    }
  for (int threshold : {40, 80, 100, 120}) {
    FishEyeParameters parameters = FishEyeSearchParameters();
    parameters.threshold = threshold;
    const Search s = RunSearch(image, parameters);
    // The general chain on the first search box.
    const int e = 50;  // Round(360 x 0.14)
    const QPoint probe(320 + 116, 180 + 116);
    PixelBuffer box = CropBuffer(image, probe.x() - e, probe.y() - e, probe.x() + e, probe.y() + e);
    StringListLog ignored;
    MaskConvolution(box, box, BoxFilterPasses(1), ignored);
    ThresholdImage(box, box, static_cast<uint8_t>(threshold));
    Mask3x3 edge = UniformMask(-1);
    edge[1][1] = 8;
    MaskConvolution(box, box, {edge}, ignored);
    for (int i = 0; i < 2 * e; ++i)
      Row(box, 0)[i] = Row(box, 2 * e - 1)[i] = Row(box, i)[0] = Row(box, i)[2 * e - 1] = RGBTriple{0, 0, 0};
    const ColorRangeScan expected = ColorRangeCentroid(box, 100, 100, 100, 255, 255, 255);
    SCOPED_TRACE(threshold);
    ASSERT_GT(expected.count, 0);
    ASSERT_FALSE(s.lines.isEmpty());
    EXPECT_EQ(s.lines[0], QString::asprintf("sub x:%d y:%d valie cnt:%d", expected.point.x(), expected.point.y(),
                                            expected.count));
  }
}

TEST(FindFishEyeCentre, FailsWithoutMarks) {
  const struct {
    const char* name;
    PixelBuffer image;
  } cases[] = {
      {"empty", PixelBuffer()},
      {"1 x 1", DotsChart({1, 1}, {})},
      {"black", DotsChart({1920, 1080}, {})},
      {"black portrait", DotsChart({1080, 1920}, {})},
  };
  for (const auto& c : cases) {
    for (const FishEyeParameters& parameters : {FishEyeSearchParameters(), FishEyeVariantAParameters()}) {
      SCOPED_TRACE(c.name);
      const Search s = RunSearch(c.image, parameters);
      EXPECT_FALSE(s.result.ok);
      EXPECT_EQ(s.lines, QStringList{"cant't find center"});
      EXPECT_TRUE(s.result.marks.empty());
    }
  }
}

// A chart whose second mark lies beyond its search box: the first mark's
// lines and marks stay, then the search stops as failed.
TEST(FindFishEyeCentre, StopsAtAnEmptyBoxAsFailed) {
  std::vector<QPoint> dots = ThreeDots({960, 540}, 320, 240);
  dots[1] = QPoint(100, 1000);
  const Search s = RunSearch(DotsChart({1920, 1080}, dots));
  EXPECT_FALSE(s.result.ok);
  ASSERT_EQ(s.lines.size(), 4);
  EXPECT_EQ(s.lines[2], "main1 x:1280 y:780 ");
  EXPECT_EQ(s.lines[3], "cant't find center");
  EXPECT_EQ(s.result.marks.size(), 1u);
  for (const OverlayMark& m : s.result.overlay) EXPECT_NE(m.kind, OverlayMark::Kind::Ellipse);
  // The crop pane shows the filtered search box that held nothing.
  EXPECT_EQ(s.result.crop.size(), QSize(302, 302));
}

// A first mark within the refinement half-size of its box's border: the
// search draws the red box and fails; the point-list variant has no such
// test and refines in a box clipped to the search box.
TEST(FindFishEyeCentre, MarkNearTheBoxBorder) {
  std::vector<QPoint> dots = ThreeDots({960, 540}, 320, 240);
  dots[0] = QPoint(1156 + 12, 800);  // 12 pixels inside the first box's left side
  const PixelBuffer chart = DotsChart({1920, 1080}, dots);
  const Search s = RunSearch(chart);
  EXPECT_FALSE(s.result.ok);
  ASSERT_EQ(s.lines.size(), 1);
  EXPECT_TRUE(s.lines[0].startsWith("sub x:12 y:64 ")) << s.lines[0].toStdString();
  const OverlayMark& red = s.result.overlay.back();
  EXPECT_EQ(red.colour, clRed);
  EXPECT_EQ(QRect(QPoint(red.x1, red.y1), QPoint(red.x2, red.y2)), QRect(QPoint(1138, 770), QPoint(1198, 830)));
  EXPECT_EQ(s.result.crop.size(), QSize(60, 60));

  const Search a = RunSearch(chart, FishEyeVariantAParameters());
  ASSERT_TRUE(a.result.ok) << a.lines.join('\n').toStdString();
  EXPECT_EQ(a.result.marks[0], dots[0]);
}

TEST(FindFishEyeCentre, VariantDrawsMarkCrossesBeforeTheCentreCross) {
  const PixelBuffer chart = DotsChart({1920, 1080}, ThreeDots({960, 540}, 320, 240));
  for (const FishEyeParameters& parameters : {FishEyeSearchParameters(), FishEyeVariantAParameters()}) {
    const Search s = RunSearch(chart, parameters);
    ASSERT_TRUE(s.result.ok);
    const std::vector<OverlayMark>& o = s.result.overlay;
    ASSERT_GE(o.size(), 6u);
    // Green cross at the frame centre (half-size s), the circle, then the
    // red crosses: centre (half-size r / 3) and marks (half-size 5).
    const OverlayMark& green = o[o.size() - 6];
    EXPECT_EQ(green.colour, clGreen);
    EXPECT_EQ(green.x2 - green.x1, 2 * parameters.refineHalf);
    EXPECT_EQ(o[o.size() - 5].kind, OverlayMark::Kind::Ellipse);
    const size_t centreCross = parameters.variantA ? o.size() - 1 : o.size() - 4;
    EXPECT_EQ(o[centreCross].x2 - o[centreCross].x1, 2 * 133);  // Round(400 / 3)
    EXPECT_EQ(o[parameters.variantA ? o.size() - 4 : o.size() - 1].x2 -
                  o[parameters.variantA ? o.size() - 4 : o.size() - 1].x1,
              10);
  }
}

}  // namespace
