/*
 * Drives the tool's points and polygon-crop commands. points parses a list of X,Y pairs, plain or
 * bracketed, and prints one measurement: length, circle, cross, smia, regression or polyline. The
 * circle needs the frame size from --frame or from an image. Each test compares exact stdout lines
 * and the exit status: 0 for a measurement, 1 when the points give no figure, and 2 for unusable
 * arguments with the reason on stderr. The polygon-crop fixture writes a 100 x 80 image whose
 * pixels encode their own position, so cut-outs can be checked by position.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "cli_test_support.h"
#include "imaging/image_file.h"
#include "test_support.h"

namespace {

// Worked cases: the length from (0,0) to (10,-10) is sqrt(200) = 14.14214. The circle through
// (2614,1774), (1226,1774) and (1226,386) has its centre at (1920,1080) and radius sqrt(694² +
// 694²) = 981.46. That centre is the middle of the 3840 x 2160 frame, so the eccentric distance is
// 0. SMIA: (102 - 100) / 100 gives 2%.
TEST(CliPoints, PrintsTheWindowsLines) {
  const struct {
    QStringList arguments;
    const char* out;
  } cases[] = {
      {{"points", "length", "0,0 10,-10"},
       "num of point:  2\npoint: 0 [  0,  0] L:0.00000\npoint: 1 [ 10,-10] L:14.14214\nL: 14.14214\nangle: 45.00\n"},
      {{"points", "circle", "2614,1774 1226,1774 1226,386", "--frame", "3840,2160"},
       "center[1920,1080],r:981.46\nEccentric Distance[  0,  0], d: 0.00\n"},
      {{"points", "cross", "[(0,0),(10,10),(0,10),(10,0)]"}, "criss point: x= 5.00 y= 5.00 \nangle: 90.00\n"},
      {{"points", "smia", "0,0 0,102 200,0 200,102 100,1 100,101"},
       "6\nA1:102.00, A2:102.00, B:100.00\nDistortion: 2.00%\nPincushion Distortion\n"},
      {{"--frame=100,50", "points", "regression", "  0,1   10,11 20,21 "},
       "[  0   1]~[ 48  49] \nY=(1.0)*X + 1.0  \nangle: -45.00\np0 distance =0.0\np0 distance =0.0\np0 distance =0.0\n"},
      {{"points", "polyline", "1,2 -3,40 500,6"}, "Point: 0 [  1,  2]\nPoint: 1 [ -3, 40]\nPoint: 2 [500,  6]\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments.join(' ').toStdString() << run.err.toStdString();
    EXPECT_EQ(run.out, c.out) << c.arguments.join(' ').toStdString();
  }
}

TEST(CliPoints, TakesTheFrameFromAnImage) {
  TempFolder folder;
  const QString image = folder.Path("frame.png");
  PixelBuffer frame = NewPixelBuffer(40, 30);
  frame.fill(Qt::gray);
  WritePixelBuffer(image, frame, 100);
  // The 40 x 30 image gives the frame centre (20, 15). The circle's centre (10, 10) lies at (-10,
  // -5) from it, and d = sqrt(100 + 25) = 11.18.
  const CliRun run = RunTool({"points", "circle", "0,10 10,0 20,10", image});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "center[ 10, 10],r:10.00\nEccentric Distance[-10, -5], d:11.18\n");
}

// Points that give no figure exit 1 with the reason on stdout. Where lines come before the
// failure, as for length, they are still printed.
TEST(CliPoints, MeasurementsWithoutAFigureFail) {
  const struct {
    QStringList arguments;
    const char* out;
  } cases[] = {
      {{"points", "circle", "0,0 5,5", "--frame", "10,10"}, "The circle needs 3 points, the point list holds 2\n"},
      {{"points", "circle", "0,0 5,5 10,10", "--frame", "10,10"}, "no circle: the three points lie on one line\n"},
      {{"points", "cross", "0,0 10,10 0,5 10,15"}, "criss point: none, the lines are parallel\nError\n"},
      {{"points", "smia", "0,0 0,102 200,0 200,102 100,1"}, "SMIA TV Distortion needs 6 points, the point list holds 5\n"},
      {{"points", "smia", "0,0 0,102 200,0 200,102 100,1 100,1"},
       "6\nA1:102.00, A2:102.00, B: 0.00\nDistortion: none, B is 0 (points 4 and 5 are the same)\n"},
      {{"points", "regression", "4,0 4,9", "--frame", "10,10"}, "no regression line: all points have the same x\n"},
      {{"points", "length", "3,4 3,4"},
       "num of point:  2\npoint: 0 [  3,  4] L:0.00000\npoint: 1 [  3,  4] L:0.00000\nL: 0.00000\n"
       "angle: none, the two points are the same\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.out, c.out) << c.arguments.join(' ').toStdString();
  }
  // In JSON the missing angle is null while the length 0 stays a number, and ok is false.
  const CliRun json = RunTool({"--json", "points", "length", "3,4 3,4"});
  const auto record = nlohmann::json::parse(json.out.toStdString());
  EXPECT_FALSE(record["ok"].get<bool>());
  EXPECT_TRUE(record["values"]["angle"].is_null());
  EXPECT_EQ(record["values"]["length"].get<double>(), 0.0);
}

// Points anywhere in the 32-bit range: differences of coordinates need 33
// bits and are taken wide; a centre whose offset from the frame centre
// leaves the 32-bit range gives no circle.
TEST(CliPoints, CoordinatesAcrossThe32BitRange) {
  // Circle case: the right angle at (-2³¹, 0) puts the centre at (-2³¹ + 1, 1). Its offset from
  // the frame centre (5, 5) is -2³¹ - 4, below the 32-bit range, so the tool gives no circle.
  const struct {
    QStringList arguments;
    int status;
    const char* out;
  } cases[] = {
      {{"points", "length", "-2147483648,0 2147483647,0"},
       0,
       "num of point:  2\npoint: 0 [-2147483648,  0] L:0.00000\npoint: 1 [2147483647,  0] L:4294967296.00000\n"
       "L: 4294967296.00000\nangle: 0.00\n"},
      {{"points", "length", "0,2147483647 0,-2147483648"},
       0,
       "num of point:  2\npoint: 0 [  0,2147483647] L:0.00000\npoint: 1 [  0,-2147483648] L:4294967296.00000\n"
       "L: 4294967296.00000\nangle: 90.00\n"},
      {{"points", "length", "-2147483648,-2147483648 2147483647,2147483647"},
       0,
       "num of point:  2\npoint: 0 [-2147483648,-2147483648] L:0.00000\n"
       "point: 1 [2147483647,2147483647] L:6074000896.00000\nL: 6074000896.00000\nangle: -45.00\n"},
      {{"points", "circle", "-2147483648,0 -2147483648,2 -2147483646,0", "--frame", "10,10"},
       1,
       "no circle: its centre lies beyond the 32-bit range\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.out, c.out) << c.arguments.join(' ').toStdString();
  }
}

// Bad usage exits 2 with nothing on stdout, whether the problem is a measurement name, a point, a
// point count or the frame.
TEST(CliPoints, BadUsage) {
  const struct {
    QStringList arguments;
    const char* message;
  } cases[] = {
      {{"points", "square", "0,0 1,1"}, "the measurement must be one of"},
      {{"points", "length", "0,0 1;1"}, "a point must be X,Y with two integers, got \"1;1\""},
      {{"points", "length", "0,0 99999999999,1"}, "a point must be X,Y"},
      {{"points", "length", "   "}, "no point given"},
      {{"points", "cross", "[(1,2),(3]"}, "an x without its y"},
      {{"points", "circle", "0,10 10,0 20,10"}, "needs the frame size"},
      {{"points", "circle", "0,10 10,0 20,10", "--frame", "0,5"}, "--frame needs two positive integers"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
  }
}

class CliPolygonCropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PixelBuffer image = NewPixelBuffer(100, 80);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 100; ++x) Row(image, y)[x] = RGBTriple{7, static_cast<uint8_t>(y), static_cast<uint8_t>(x)};
    image_ = folder_.Path("image.png");
    WritePixelBuffer(image_, image, 100);
  }
  TempFolder folder_;
  QString image_;
};

TEST_F(CliPolygonCropTest, WritesTheCutOut) {
  const QString out = folder_.Path("cut.png");
  // The triangle's box is x 10..50 and y 10..40, so the trimmed cut is 41 x 31. Image point (30,
  // 20) lands at (20, 10) in the trimmed cut and stays at (30, 20) untrimmed. Pixel (0, 0) lies
  // outside the triangle in both and must be black.
  for (const bool trim : {true, false}) {
    QStringList arguments = {"polygon-crop", "--points", "[(10, 10), (50,10), (30,40)]", image_, out};
    if (trim) arguments << "--trim";
    const CliRun run = RunTool(arguments);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "[(10,10),(50,10),(30,40)]\n");
    const PixelBuffer cut = ReadPixelBuffer(out);
    EXPECT_EQ(cut.size(), trim ? QSize(41, 31) : QSize(100, 80));
    const QPoint inside = trim ? QPoint(20, 10) : QPoint(30, 20);
    EXPECT_EQ(PackTriple(Row(cut, inside.y())[inside.x()]), PackColor(30, 20, 7));
    EXPECT_EQ(PackTriple(Row(cut, 0)[0]), clBlack);
  }
  // Vertices beyond the image are allowed. The box is clamped to the image, 0..99 by 0..79, so the
  // width is 100.
  const CliRun json = RunTool({"--json", "polygon-crop", "--trim", "--points=[(-10,-10),(200,0),(0,200)]", image_, out});
  ASSERT_EQ(json.status, 0);
  const auto record = nlohmann::json::parse(json.out.toStdString());
  EXPECT_EQ(record["values"]["box"], nlohmann::json({{"x0", 0}, {"y0", 0}, {"x1", 99}, {"y1", 79}}));
  EXPECT_EQ(record["values"]["width"], 100);
}

// Whatever the refusal, status 1 with a message on stdout or 2 with one on stderr, no output file
// may appear.
TEST_F(CliPolygonCropTest, RefusedPolygonsWriteNothing) {
  const QString out = folder_.Path("none.png");
  const struct {
    const char* points;
    int status;
    const char* text;  // on stdout for 1, in the message for 2
  } cases[] = {
      {"[]", 1, "The point list is empty: point at the image and press P to add points\n"},
      {"[(1,1),(5,5)]", 1, "A polygon needs at least 3 points, the point list holds 2\n"},
      {"[(100,0),(150,0),(120,50)]", 1, "The polygon lies outside the image\n"},
      {"[(1,1),(5,5),(3]", 2, "an x without its y"},
      {"[(1,1),(5,five),(3,3)]", 2, "'five' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunTool({"polygon-crop", "--points", c.points, image_, out});
    EXPECT_EQ(run.status, c.status) << c.points;
    if (c.status == 1) {
      EXPECT_EQ(run.out, c.text) << c.points;
    } else {
      EXPECT_TRUE(run.err.contains(c.text)) << run.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(out));
  }
  // Without --points the command is bad usage.
  EXPECT_EQ(RunTool({"polygon-crop", image_, out}).status, 2);  // no --points
}

}  // namespace
