#include "geometry/polygon_crop.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Pixel (x, y) is (x mod 256, y mod 256, 7); no pixel is black.
PixelBuffer Gradient(int width, int height) {
  PixelBuffer image = NewPixelBuffer(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      Row(image, y)[x] = RGBTriple{7, static_cast<uint8_t>(y % 256), static_cast<uint8_t>(x % 256)};
  return image;
}

bool IsBlack(const PixelBuffer& image, int x, int y) { return PackTriple(Row(image, y)[x]) == clBlack; }

// True when (x, y) of |cut| shows pixel (sx, sy) of |source|.
bool Shows(const PixelBuffer& cut, int x, int y, const PixelBuffer& source, int sx, int sy) {
  return PackTriple(Row(cut, y)[x]) == PackTriple(Row(source, sy)[sx]);
}

const QVector<QPoint> kTriangle = {{10, 10}, {50, 10}, {30, 40}};

TEST(PointText, WritesAndReadsBack) {
  const QVector<QPoint> points = {{10, 20}, {30, 40}, {-5, 0}, {2147483647, -2147483647}};
  const QString text = PointText(points);
  EXPECT_EQ(text, "[(10,20),(30,40),(-5,0),(2147483647,-2147483647)]");
  EXPECT_EQ(ParsePointString(text), points);
  EXPECT_EQ(PointText({}), "[]");
}

TEST(ParsePointString, AcceptedTexts) {
  const struct {
    const char* text;
    QVector<QPoint> points;
  } cases[] = {
      // The sample text: the trailing comma yields an empty ninth part.
      {"[(100, 50), (200, 80), (150, 150), (50, 100),]", {{100, 50}, {200, 80}, {150, 150}, {50, 100}}},
      {" [ ( 1 , 2 ) ,\t( -3,4)] ", {{1, 2}, {-3, 4}}},
      {"(1,2),(3,4)", {{1, 2}, {3, 4}}},  // no square brackets
      {"1,2", {{1, 2}}},                  // no brackets at all
      {"[(1,2),,(3,4)]", {{1, 2}}},       // reading stops at the empty part
      {"", {}},
      {"[]", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParsePointString(c.text), c.points) << c.text;
}

TEST(ParsePointString, RefusedTexts) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[(1,2),(3]", "The point text ends with an x without its y: '(3'"},
      {"[(a,2)]", "'a' is not a valid integer value"},
      {"[(1,2.5)]", "'2.5' is not a valid integer value"},
      {"[(99999999999,1)]", "'99999999999' is not a valid integer value"},
      {"[(1,]", "'' is not a valid integer value"},
      {"[(1),2)]", "'1)' is not a valid integer value"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorMessageOf([&] { ParsePointString(c.text); }), c.message) << c.text;
}

TEST(BoundingBox, InclusiveCorners) {
  const PolygonBox box = BoundingBox({{30, 40}, {10, 45}, {50, 10}});
  EXPECT_EQ(QRect(QPoint(box.x0, box.y0), QPoint(box.x1, box.y1)), QRect(QPoint(10, 10), QPoint(50, 45)));
}

TEST(CropPolygon, TrimmedTriangle) {
  const PixelBuffer source = Gradient(100, 80);
  const PolygonCut cut = CropPolygon(source, kTriangle, true);
  EXPECT_EQ(cut.text, "[(10,10),(50,10),(30,40)]");
  EXPECT_EQ(QRect(QPoint(cut.box.x0, cut.box.y0), QPoint(cut.box.x1, cut.box.y1)), QRect(QPoint(10, 10), QPoint(50, 40)));
  ASSERT_EQ(cut.picture.size(), QSize(41, 31));
  ASSERT_EQ(cut.picture.format(), kPixelFormat);
  for (int y = 0; y < 31; ++y) EXPECT_TRUE(IsBlack(cut.picture, 40, y)) << y;
  for (int x = 0; x < 41; ++x) EXPECT_TRUE(IsBlack(cut.picture, x, 30)) << x;
  EXPECT_TRUE(IsBlack(cut.picture, 0, 0));    // a corner: on the outline
  EXPECT_TRUE(IsBlack(cut.picture, 20, 0));   // the top side
  EXPECT_TRUE(IsBlack(cut.picture, 2, 20));   // outside, left of the slope
  EXPECT_TRUE(Shows(cut.picture, 20, 10, source, 30, 20));  // inside
  EXPECT_TRUE(Shows(cut.picture, 20, 1, source, 30, 11));   // just below the top side
}

TEST(CropPolygon, UntrimmedKeepsTheSourceSize) {
  const PixelBuffer source = Gradient(100, 80);
  const PolygonCut cut = CropPolygon(source, kTriangle, false);
  ASSERT_EQ(cut.picture.size(), source.size());
  EXPECT_TRUE(Shows(cut.picture, 30, 20, source, 30, 20));
  EXPECT_TRUE(Shows(cut.picture, 30, 39, source, 30, 39));  // above the lowest corner
  for (const QPoint outside : {QPoint(0, 0), QPoint(99, 79), QPoint(30, 45), QPoint(12, 30), QPoint(30, 10)})
    EXPECT_TRUE(IsBlack(cut.picture, outside.x(), outside.y())) << outside.x() << "," << outside.y();
}

TEST(CropPolygon, ConcaveNotchStaysBlack) {
  const PixelBuffer source = Gradient(60, 60);
  const QVector<QPoint> u = {{10, 10}, {40, 10}, {40, 40}, {30, 40}, {30, 20}, {20, 20}, {20, 40}, {10, 40}};
  const PolygonCut cut = CropPolygon(source, u, false);
  EXPECT_TRUE(Shows(cut.picture, 15, 30, source, 15, 30));  // left arm
  EXPECT_TRUE(Shows(cut.picture, 35, 30, source, 35, 30));  // right arm
  EXPECT_TRUE(Shows(cut.picture, 25, 15, source, 25, 15));  // the bar above the notch
  EXPECT_TRUE(IsBlack(cut.picture, 25, 30));                // the notch
  EXPECT_TRUE(IsBlack(cut.picture, 25, 20));                // the notch's top side
}

TEST(CropPolygon, PolygonAlongTheBorderKeepsTheBorderBlack) {
  const PixelBuffer source = Gradient(30, 20);
  const PolygonCut cut = CropPolygon(source, {{0, 0}, {29, 0}, {29, 19}, {0, 19}}, false);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool border = x == 0 || y == 0 || x == 29 || y == 19;
      EXPECT_EQ(IsBlack(cut.picture, x, y), border) << x << "," << y;
    }
}

TEST(CropPolygon, PointsOutsideTheImageAreCutToIt) {
  const PixelBuffer source = Gradient(100, 80);
  // A box far beyond every side: the whole picture lies inside.
  const PolygonCut around = CropPolygon(source, {{-50, -50}, {200, -50}, {200, 200}, {-50, 200}}, true);
  EXPECT_EQ(QRect(QPoint(around.box.x0, around.box.y0), QPoint(around.box.x1, around.box.y1)), QRect(0, 0, 100, 80));
  EXPECT_EQ(around.picture, source);
  // Huge coordinates cost nothing: only the part inside the image is walked.
  const PolygonCut huge = CropPolygon(source, {{0, 0}, {2000000000, 0}, {0, 2000000000}}, false);
  EXPECT_TRUE(IsBlack(huge.picture, 5, 0));   // the top side
  EXPECT_TRUE(IsBlack(huge.picture, 0, 5));   // the left side
  EXPECT_TRUE(Shows(huge.picture, 99, 79, source, 99, 79));
  // Corners near the 32-bit limit: the diagonal side reaches the image
  // along x = y, the upright one at x = 50.
  const int low = -2147483600;
  const PolygonCut far = CropPolygon(source, {{low, low}, {50, 50}, {50, low}}, false);
  for (const int i : {0, 30, 49}) EXPECT_TRUE(IsBlack(far.picture, i, i)) << i;
  EXPECT_TRUE(Shows(far.picture, 40, 10, source, 40, 10));
  EXPECT_TRUE(IsBlack(far.picture, 10, 40));
}

TEST(PolygonCropRefusal, NoPointsTooFewOrOutside) {
  const QSize size(100, 80);
  EXPECT_EQ(PolygonCropRefusal({}, size), "The point list is empty: point at the image and press P to add points");
  EXPECT_EQ(PolygonCropRefusal({{1, 1}, {5, 5}}, size), "A polygon needs at least 3 points, the point list holds 2");
  EXPECT_EQ(PolygonCropRefusal({{100, 0}, {150, 0}, {120, 50}}, size), "The polygon lies outside the image");
  EXPECT_EQ(PolygonCropRefusal({{99, 0}, {150, 0}, {120, 50}}, size), std::nullopt);
}

TEST(LogPolygonCrop, LogsThePointTextOrTheRefusal) {
  const PixelBuffer source = Gradient(100, 80);
  StringListLog log;
  ASSERT_TRUE(LogPolygonCrop(log, source, kTriangle, true));
  EXPECT_FALSE(LogPolygonCrop(log, source, {{1, 1}}, true));
  EXPECT_EQ(log.Lines(), (QStringList{"[(10,10),(50,10),(30,40)]",
                                      "A polygon needs at least 3 points, the point list holds 1"}));
}

}  // namespace
