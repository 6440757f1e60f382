/*
 * Checks the plane geometry helpers against hand-worked figures: the circle through three points,
 * the crossing of two lines with and without the angle between their directions, a least-squares
 * line fit, and moving a rectangle from one two-point frame into another. Most tests run a table
 * of cases through one call and compare every output. Several refusal cases first give the outputs
 * known values and then check that a failing call leaves them as they were.
 */
#include "geometry/point_geometry.h"

#include <gtest/gtest.h>

#include <QRect>
#include <cmath>

namespace {

// In the first case the centre (10, 10) is 10 from each of (0, 10), (10, 0) and (20, 10). In the
// 4K case each point is 694 from (1920, 1080) along both axes, so the radius is hypot(694, 694).
TEST(CircleThrough3Points, CentreAndRadius) {
  const struct {
    QPoint a, b, c, centre;
    double radius;
  } cases[] = {
      {{0, 10}, {10, 0}, {20, 10}, {10, 10}, 10.0},
      // Marks on a 4K frame: 32-bit products would overflow here.
      {{2614, 1774}, {1226, 1774}, {1226, 386}, {1920, 1080}, std::hypot(694.0, 694.0)},
      // The centre (1.5, 1.5) rounds halves to even; the radius is taken
      // from the rounded centre to A.
      {{0, 0}, {3, 0}, {0, 3}, {2, 2}, std::hypot(2.0, 2.0)},
  };
  for (const auto& c : cases) {
    QPoint centre;
    double radius = 0;
    // ASSERT_TRUE returns from the whole test, so later cases are not run once one circle is
    // refused.
    ASSERT_TRUE(CircleThrough3Points(c.a, c.b, c.c, centre, radius));
    EXPECT_EQ(centre, c.centre);
    EXPECT_DOUBLE_EQ(radius, c.radius);
  }
}

// Collinear points, a repeated point and three equal points all have no single circle through
// them.
TEST(CircleThrough3Points, NoCircleThroughPointsOnOneLine) {
  QPoint centre(7, 7);
  double radius = 3;
  EXPECT_FALSE(CircleThrough3Points({0, 0}, {10, 10}, {20, 20}, centre, radius));
  EXPECT_FALSE(CircleThrough3Points({5, 5}, {5, 5}, {20, 1}, centre, radius));
  EXPECT_FALSE(CircleThrough3Points({0, 0}, {0, 0}, {0, 0}, centre, radius));
  // None of the three refused calls above may write the centre, which still holds its starting
  // value.
  EXPECT_EQ(centre, QPoint(7, 7));
  // Nearly on one line: the centre lies beyond any 32-bit coordinate.
  EXPECT_FALSE(CircleThrough3Points({-2000000000, 0}, {0, 1}, {2000000000, 0}, centre, radius));
}

// The lines y = x + 3 and y = -x + 2 meet where x + 3 = -x + 2, at (-0.5, 2.5).
// LineIntersectionSelfCheck is expected to print this same point.
TEST(LineIntersection, CrossingOfTheSelfCheckLines) {
  double x = 0, y = 0;
  ASSERT_TRUE(LineIntersection(0, 3, -3, 0, 0, 2, 2, 0, x, y));
  EXPECT_DOUBLE_EQ(x, -0.5);
  EXPECT_DOUBLE_EQ(y, 2.5);
}

// A vertical line crosses any line that is not vertical too; both
// functions agree.
TEST(LineIntersection, AVerticalLineCrossesAtItsOwnX) {
  // angle is the expected angle in degrees between the two line directions, so it can exceed 90.
  // In the last case the directions (1, 1) and (0, -1) give 135.
  const struct {
    double x1, y1, x2, y2, x3, y3, x4, y4;
    double x, y, angle;
  } cases[] = {
      {192, 200, 592, 200, 392, 100, 392, 500, 392, 200, 90},  // horizontal, then vertical
      {392, 100, 392, 500, 192, 200, 592, 200, 392, 200, 90},  // vertical, then horizontal
      {5, 0, 5, 10, 0, 0, 10, 10, 5, 5, 45},                   // vertical and a diagonal
      {0, 0, 10, 10, 3, 10, 3, 0, 3, 3, 135},                  // a diagonal and a vertical pointing down
  };
  for (const auto& c : cases) {
    double x = 0, y = 0, angle = 0;
    ASSERT_TRUE(LineIntersection(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, x, y));
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_DOUBLE_EQ(y, c.y);
    ASSERT_TRUE(LineIntersectionWithAngle(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, x, y, angle));
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_DOUBLE_EQ(y, c.y);
    // The angle comes from trigonometry, so it is compared within 1e-9 rather than to the last
    // bit.
    EXPECT_NEAR(angle, c.angle, 1e-9);
  }
}

TEST(LineIntersection, ParallelLinesAndPointsHaveNoCrossing) {
  const struct {
    const char* name;
    double x1, y1, x2, y2, x3, y3, x4, y4;
  } cases[] = {
      {"parallel", 0, 0, 10, 10, 0, 5, 10, 15},
      {"the same line", 0, 0, 10, 10, 0, 0, 10, 10},
      {"both vertical", 5, 0, 5, 10, 3, 0, 3, 10},
      {"line 1 is one point", 5, 5, 5, 5, 0, 0, 10, 0},
      {"line 2 is one point", 0, 0, 10, 0, 4, 4, 4, 4},
  };
  for (const auto& c : cases) {
    // The outputs start at 1, 2 and 3 so that any write by a refused call shows; only x and y are
    // checked afterwards.
    double x = 1, y = 2, angle = 3;
    EXPECT_FALSE(LineIntersection(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, x, y)) << c.name;
    EXPECT_FALSE(LineIntersectionWithAngle(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, x, y, angle)) << c.name;
    EXPECT_EQ(x, 1) << c.name;
    EXPECT_EQ(y, 2) << c.name;
  }
}

// In the third case the second line runs from (10, 10) to (0, 0), direction (-1, -1) against (1,
// 0), so the angle is 135 and not 45.
TEST(LineIntersectionWithAngle, CrossingAndAngleBetweenDirections) {
  const struct {
    double x1, y1, x2, y2, x3, y3, x4, y4;
    double x, y, angle;
  } cases[] = {
      {0, 0, 10, 10, 0, 10, 10, 0, 5, 5, 90},
      {0, 0, 10, 0, 0, 0, 10, 10, 0, 0, 45},
      {0, 0, 10, 0, 10, 10, 0, 0, 0, 0, 135},  // the second line points back
  };
  for (const auto& c : cases) {
    double x = 0, y = 0, angle = 0;
    ASSERT_TRUE(LineIntersectionWithAngle(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, x, y, angle));
    EXPECT_NEAR(x, c.x, 1e-12);
    EXPECT_NEAR(y, c.y, 1e-12);
    EXPECT_NEAR(angle, c.angle, 1e-9);
  }
}

TEST(LineIntersectionWithAngle, FailsForParallelLinesWithinTolerance) {
  double x = 0, y = 0, angle = 0;
  EXPECT_FALSE(LineIntersectionWithAngle(0, 0, 10, 10, 0, 5, 10, 15, x, y, angle));
  // Two lines within the tolerance of vertical are parallel too.
  EXPECT_FALSE(LineIntersectionWithAngle(5, 0, 5 + 1e-13, 10, 3, 0, 3, 10, x, y, angle));
  // Slopes 1 and 1 + 1e-14 are the same within the tolerance.
  EXPECT_FALSE(LineIntersectionWithAngle(0, 0, 1, 1, 0, 5, 1, 6 + 1e-14, x, y, angle));
  // Slopes 1 and 1.001 are distinct, and y = x meets y = 5 + 1.001x at x = -5000, far outside both
  // segments, yet a crossing is still reported.
  EXPECT_TRUE(LineIntersectionWithAngle(0, 0, 1, 1, 0, 5, 1, 6.001, x, y, angle));
}

// For the second set the mean x is 5 and the mean y 10/3; the products (x - 5)(y - 10/3) sum to 0,
// so the slope is 0 and the intercept the mean y.
TEST(FitLineLeastSquares, SlopeAndIntercept) {
  double k = 0, b = 0;
  ASSERT_TRUE(FitLineLeastSquares({{0, 1}, {10, 11}, {20, 21}}, k, b));
  EXPECT_DOUBLE_EQ(k, 1.0);
  EXPECT_DOUBLE_EQ(b, 1.0);
  ASSERT_TRUE(FitLineLeastSquares({{0, 0}, {10, 0}, {5, 10}}, k, b));
  EXPECT_DOUBLE_EQ(k, 0.0);
  EXPECT_DOUBLE_EQ(b, 10.0 / 3);
}

// Points with one shared x, a single point and an empty list all leave x without spread, so no
// slope y = kx + b exists.
TEST(FitLineLeastSquares, NoLineThroughEqualXOrNoPoints) {
  double k = 0, b = 0;
  EXPECT_FALSE(FitLineLeastSquares({{4, 0}, {4, 10}, {4, 3}}, k, b));
  EXPECT_FALSE(FitLineLeastSquares({{4, 0}}, k, b));
  EXPECT_FALSE(FitLineLeastSquares({}, k, b));
}

// The rectangle starts at (50, 50), 20 x 10. In the second case (50, 50) lies halfway along the
// reference segment and lands halfway along the new one, at (10 + 49, 10 + 60). The new segment is
// about 1.0955 times as long, so 20 x 10 grows to 22 x 11.
TEST(TransformByTwoPoints, MovesTheRectangleIntoTheNewFrame) {
  const struct {
    QPoint r0, r1, n0, n1;
    int x, y, w, h;
  } cases[] = {
      {{0, 0}, {100, 100}, {10, 10}, {110, 110}, 60, 60, 20, 10},
      {{0, 0}, {100, 100}, {10, 10}, {108, 130}, 59, 70, 22, 11},
      {{3, 4}, {90, 40}, {3, 4}, {90, 40}, 50, 50, 20, 10},  // identical frames
  };
  for (const auto& c : cases) {
    int x = 50, y = 50, w = 20, h = 10;
    ASSERT_TRUE(TransformByTwoPoints(c.r0, c.r1, c.n0, c.n1, x, y, w, h));
    EXPECT_EQ(QRect(x, y, w, h), QRect(c.x, c.y, c.w, c.h));
  }
}

// A reference segment of zero length gives no direction or scale, so the call fails and the
// rectangle is kept.
TEST(TransformByTwoPoints, RefusesAReferenceOfOnePoint) {
  int x = 50, y = 50, w = 20, h = 10;
  EXPECT_FALSE(TransformByTwoPoints({7, 7}, {7, 7}, {0, 0}, {10, 10}, x, y, w, h));
  EXPECT_EQ(QRect(x, y, w, h), QRect(50, 50, 20, 10));
}

}  // namespace
