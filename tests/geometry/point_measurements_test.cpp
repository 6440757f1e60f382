/*
 * Checks the measurements that turn a point list into text lines on a ResultLog and return an
 * optional result, with no value when the measurement is refused. StringListLog collects the
 * lines, so every test compares the exact text, including field widths and decimals. Refusals log
 * a single reason line. Measurements that succeed but have no figure, such as parallel lines,
 * still return a result whose optional fields are empty. The figures here match those in the
 * geometry tests, for example the circle centres and the self-check crossing.
 */
#include "geometry/point_measurements.h"

#include <gtest/gtest.h>

#include "base/numbers.h"
#include "test_support.h"

namespace {

// Runs a measurement on a fresh log and returns its lines, for tests that ignore the returned
// result.
QStringList LinesOf(const std::function<void(ResultLog&)>& measure) {
  StringListLog log;
  measure(log);
  return log.Lines();
}

TEST(PointMeasurements, FirstPoint) {
  // The coordinates are padded to three characters, so 7 prints as "  7".
  EXPECT_EQ(LinesOf([](ResultLog& log) { LogFirstPoint(log, {7, 123}); }), QStringList{"[  7,123]"});
}

// y grows downwards in the image, so (0, 0) to (10, -10) rises and gives +45, while (10, 10) gives
// -45. Two points with equal x give 90 in either order, and two equal points give no angle at all.
TEST(PointMeasurements, LengthAndAngleOfTwoPoints) {
  const struct {
    QPoint a, b;
    QStringList last3;  // the second point's line, the length, the angle
  } cases[] = {
      {{0, 0}, {10, -10}, {"point: 1 [ 10,-10] L:14.14214", "L: 14.14214", "angle: 45.00"}},
      {{0, 0}, {10, 10}, {"point: 1 [ 10, 10] L:14.14214", "L: 14.14214", "angle: -45.00"}},
      {{0, 0}, {10, 0}, {"point: 1 [ 10,  0] L:10.00000", "L: 10.00000", "angle: 0.00"}},
      // Equal x: a vertical line.
      {{5, 0}, {5, 20}, {"point: 1 [  5, 20] L:20.00000", "L: 20.00000", "angle: 90.00"}},
      {{5, 20}, {5, 0}, {"point: 1 [  5,  0] L:20.00000", "L: 20.00000", "angle: 90.00"}},
      {{3, 4}, {3, 4}, {"point: 1 [  3,  4] L:0.00000", "L: 0.00000", "angle: none, the two points are the same"}},
  };
  for (const auto& c : cases) {
    StringListLog log;
    const auto result = LogLengthAndAngle(log, {c.a, c.b});
    ASSERT_TRUE(result);
    // The five lines are the point count, one line per point with its distance from the previous
    // point, the total length and the angle.
    ASSERT_EQ(log.Lines().size(), 5);
    EXPECT_EQ(log.Lines()[0], "num of point:  2");
    EXPECT_EQ(log.Lines()[1], Fmt("point: 0 [%3d,%3d] L:0.00000", c.a.x(), c.a.y()));
    EXPECT_EQ(log.Lines().mid(2), c.last3);
    EXPECT_EQ(result->angle.has_value(), c.a != c.b);
  }
}

// The circle centre is (10, 10) with radius 10. The 40 x 30 frame has its centre at (20, 15), so
// the offset is (10 - 20, 10 - 15) = (-10, -5) and d = hypot(10, 5) = 11.18. The 4K points are
// centred exactly on the frame, with r = hypot(694, 694) = 981.46.
TEST(PointMeasurements, CircleAndItsOffsetFromTheFrameCentre) {
  StringListLog log;
  const auto circle = LogCircle(log, {{0, 10}, {10, 0}, {20, 10}}, QSize(40, 30));
  ASSERT_TRUE(circle);
  EXPECT_EQ(log.Lines(), (QStringList{"center[ 10, 10],r:10.00", "Eccentric Distance[-10, -5], d:11.18"}));
  EXPECT_EQ(circle->offset, QPoint(-10, -5));

  StringListLog fourK;
  LogCircle(fourK, {{2614, 1774}, {1226, 1774}, {1226, 386}}, QSize(3840, 2160));
  EXPECT_EQ(fourK.Lines(), (QStringList{"center[1920,1080],r:981.46", "Eccentric Distance[  0,  0], d: 0.00"}));
}

// Every refusal writes exactly one line and returns no value. The regression line accepts 2 points
// but refuses points that share one x.
TEST(PointMeasurements, RefusedMeasurementsSayWhyAndGiveNoFigure) {
  const struct {
    std::function<bool(ResultLog&)> measure;
    const char* line;
  } cases[] = {
      {[](ResultLog& log) { return LogCircle(log, {{0, 0}, {5, 5}}, QSize(10, 10)).has_value(); },
       "The circle needs 3 points, the point list holds 2"},
      {[](ResultLog& log) { return LogCircle(log, {{0, 0}, {5, 5}, {10, 10}}, QSize(10, 10)).has_value(); },
       "no circle: the three points lie on one line"},
      {[](ResultLog& log) { return LogCrossing(log, {{0, 0}, {5, 5}, {1, 1}}).has_value(); },
       "The cross point needs 4 points, the point list holds 3"},
      {[](ResultLog& log) { return LogSmiaDistortion(log, {{0, 0}, {5, 5}, {1, 1}, {2, 2}, {3, 3}}).has_value(); },
       "SMIA TV Distortion needs 6 points, the point list holds 5"},
      {[](ResultLog& log) { return LogRegression(log, {{4, 4}}, QSize(10, 10)).has_value(); },
       "The regression line needs 2 points, the point list holds 1"},
      {[](ResultLog& log) { return LogRegression(log, {{4, 0}, {4, 9}, {4, 3}}, QSize(10, 10)).has_value(); },
       "no regression line: all points have the same x"},
      {[](ResultLog& log) { return LogLengthAndAngle(log, {{4, 0}}).has_value(); },
       "Length and angle needs 2 points, the point list holds 1"},
  };
  for (const auto& c : cases) {
    StringListLog log;
    EXPECT_FALSE(c.measure(log));
    EXPECT_EQ(log.Lines(), QStringList{c.line});
  }
}

// In the second case the first line is vertical at x = 0. Parallel lines still return a result,
// with both fields empty and "Error" logged for the angle.
TEST(PointMeasurements, CrossingOfTwoLines) {
  const struct {
    TArrayOfTPoint points;
    QStringList lines;
    bool crossing, angle;
  } cases[] = {
      {{{0, 0}, {10, 10}, {0, 10}, {10, 0}}, {"criss point: x= 5.00 y= 5.00 ", "angle: 90.00"}, true, true},
      {{{0, 0}, {0, 10}, {0, 5}, {10, 5}}, {"criss point: x= 0.00 y= 5.00 ", "angle: 90.00"}, true, true},
      {{{192, 200}, {592, 200}, {392, 100}, {392, 500}}, {"criss point: x= 392.00 y= 200.00 ", "angle: 90.00"}, true,
       true},
      {{{0, 0}, {10, 10}, {0, 5}, {10, 15}}, {"criss point: none, the lines are parallel", "Error"}, false, false},
  };
  for (const auto& c : cases) {
    StringListLog log;
    const auto result = LogCrossing(log, c.points);
    ASSERT_TRUE(result);
    EXPECT_EQ(log.Lines(), c.lines);
    EXPECT_EQ(result->crossing.has_value(), c.crossing);
    EXPECT_EQ(result->angle.has_value(), c.angle);
  }
}

TEST(PointMeasurements, PolylinePoints) {
  // The index arguments 1 and 2 select points 1 and 2, and each is labelled with its index in the
  // list.
  EXPECT_EQ(LinesOf([](ResultLog& log) { LogPolylinePoints(log, {{1, 2}, {30, 40}, {500, 6}}, 1, 2); }),
            (QStringList{"Point: 1 [ 30, 40]", "Point: 2 [500,  6]"}));
}

// A1 and A2 are the heights at the sides and B the height at the centre. With 102, 102 and 100 the
// expected 2.00% equals ((A1 + A2) / 2 - B) / B = 2 / 100. Equal heights give 0.00% and are still
// reported as barrel.
TEST(PointMeasurements, SmiaTvDistortion) {
  // Side heights A1 = A2 = 102 at x = 0 and 200, the centre height B at x = 100.
  auto points = [](int centreHeight) {
    // Points 0-1, 2-3 and 4-5 form three vertical pairs whose y differences give A1, A2 and B.
    return TArrayOfTPoint{{0, 0}, {0, 102}, {200, 0}, {200, 102}, {100, 1}, {100, 1 + centreHeight}};
  };
  EXPECT_EQ(LinesOf([&](ResultLog& log) { LogSmiaDistortion(log, points(100)); }),
            (QStringList{"6", "A1:102.00, A2:102.00, B:100.00", "Distortion: 2.00%", "Pincushion Distortion"}));
  EXPECT_EQ(LinesOf([&](ResultLog& log) { LogSmiaDistortion(log, points(102)); }),
            (QStringList{"6", "A1:102.00, A2:102.00, B:102.00", "Distortion: 0.00%", "Barrel Distortion"}));
  StringListLog log;
  // A centre height of 0 leaves nothing to divide by, so the result has no distortion value but
  // the heights are still logged.
  const auto zero = LogSmiaDistortion(log, points(0));
  ASSERT_TRUE(zero);
  EXPECT_FALSE(zero->distortion);
  EXPECT_EQ(log.Lines(), (QStringList{"6", "A1:102.00, A2:102.00, B: 0.00",
                                      "Distortion: none, B is 0 (points 4 and 5 are the same)"}));
}

// The points lie on y = x + 1, so each distance is 0 and each foot is the point itself.
TEST(PointMeasurements, RegressionLine) {
  StringListLog log;
  const auto line = LogRegression(log, {{0, 1}, {10, 11}, {20, 21}}, QSize(100, 50));
  ASSERT_TRUE(line);
  // The end (99, 100) lies below the image and moves up the line to row 49.
  EXPECT_EQ(log.Lines(), (QStringList{"[  0   1]~[ 48  49] ", "Y=(1.0)*X + 1.0  ", "angle: -45.00",
                                      "p0 distance =0.0", "p0 distance =0.0", "p0 distance =0.0"}));
  EXPECT_EQ(line->feet, (std::vector<QPoint>{{0, 1}, {10, 11}, {20, 21}}));
}

// The fit is y = 10/3, drawn on row 3 across columns 0 to 19. The distances are 3.3, 3.3 and 10 -
// 3.3 = 6.7, and each foot keeps its x on row 3.
TEST(PointMeasurements, RegressionDistancesAndFeet) {
  StringListLog log;
  const auto line = LogRegression(log, {{0, 0}, {10, 0}, {5, 10}}, QSize(20, 20));
  ASSERT_TRUE(line);
  EXPECT_EQ(log.Lines(), (QStringList{"[  0   3]~[ 19   3] ", "Y=(0.0)*X + 3.3  ", "angle: 0.00",
                                      "p0 distance =3.3", "p0 distance =3.3", "p0 distance =6.7"}));
  EXPECT_EQ(line->feet, (std::vector<QPoint>{{0, 3}, {10, 3}, {5, 3}}));
}

// Each end is moved along the line into rows 0 to H - 1. In the third case y = 40 - 2x starts at
// row 40, below the 30-row image, and moves to row 29 at x = 5.5, which is expected as 6. The
// angle is atan(2) = 63.43 degrees.
TEST(PointMeasurements, RegressionLineEnds) {
  const struct {
    TArrayOfTPoint points;
    QSize image;
    QPoint start, end;
    const char* angle;
  } cases[] = {
      // The end reaches y = H exactly and is held on row H - 1, like a start.
      {{{0, 1}, {10, 11}}, {11, 11}, {0, 1}, {9, 10}, "angle: -45.00"},
      // Intercept 0: the angle is still defined.
      {{{0, 0}, {10, 10}}, {30, 5}, {0, 0}, {4, 4}, "angle: -45.00"},
      // A falling line whose start lies below the image.
      {{{0, 40}, {20, 0}}, {30, 30}, {6, 29}, {20, 0}, "angle: 63.43"},
      // A level line above the image keeps its columns, on row 0.
      {{{0, -5}, {10, -5}}, {30, 20}, {0, 0}, {29, 0}, "angle: 0.00"},
  };
  for (const auto& c : cases) {
    StringListLog log;
    const auto line = LogRegression(log, c.points, c.image);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->start, c.start);
    EXPECT_EQ(line->end, c.end);
    EXPECT_EQ(log.Lines()[2], c.angle);
  }
}

// The crossing matches the (-0.5, 2.5) of the LineIntersection test, and the two transform lines
// match the first two TransformByTwoPoints cases.
TEST(PointMeasurements, SelfChecks) {
  EXPECT_EQ(LineIntersectionSelfCheck(), "x= -0.50 y= 2.50 ");
  EXPECT_EQ(LinesOf(LogTransformSelfCheck), (QStringList{"new position:x: 60 , y: 60   w: 20 , h: 10",
                                                          "new position:x: 59 , y: 70   w: 22 , h: 11"}));
}

}  // namespace
