#pragma once

#include <QPoint>
#include <QPointF>
#include <QVector>

// Geometry on points the user marks on the main image: circles, line
// crossings, least-squares lines and the two-point frame transformation.
// Coordinates are buffer pixels of the main image, origin top-left, y
// downward.

// Degrees per radian, the factor of every angle shown.
constexpr double kDegreesPerRadian = 57.29577951308232;

// An angle in degrees; a negative zero comes out as 0, so that "-0.00" is
// never shown for a level line.
double Degrees(double radians);

// Rounds a coordinate, which may lie far outside any image, to a pixel
// held within the 32-bit range, where drawing and printing stay defined.
int RoundToPixel(double value);

// The circle through A, B and C: the centre rounded to whole pixels and the
// distance from the rounded centre to A. The products are 64-bit and wider,
// so points of any frame size give the same centre as exact arithmetic. False
// when the three points lie on one line (two of them the same included) or
// the centre lies beyond the 32-bit range.
bool CircleThrough3Points(QPoint a, QPoint b, QPoint c, QPoint& centre, double& radius);

// The crossing of line 1 through (x1, y1), (x2, y2) with line 2 through
// (x3, y3), (x4, y4), from the slope form y = k x + b where both lines have
// one; a vertical line (equal x of its two points) crosses the other at its
// own x. False only for parallel lines (equal slopes, or both vertical) and
// for a "line" whose two points are the same.
bool LineIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, double& x, double& y);

// The crossing as above, with the equality tests taken within the usual
// floating-point tolerance, and the angle between the two lines' directions
// (from the first to the second point of each) in degrees, 0..180.
bool LineIntersectionWithAngle(double x1, double y1, double x2, double y2, double x3, double y3,
                               double x4, double y4, double& x, double& y, double& angle);

// The least-squares line y = k x + b through the points. False for no
// points or when all points have the same x (a vertical line has no slope).
bool FitLineLeastSquares(const QVector<QPointF>& points, double& k, double& b);

// Moves a rectangle (x, y, w, h) from the frame given by the reference
// points R0, R1 to the frame given by N0, N1: turned about the image origin
// by the angle between R0R1 and N0N1, scaled by their length ratio, then
// shifted by N0 - R0. False, with nothing changed, when R0 = R1.
bool TransformByTwoPoints(QPoint r0, QPoint r1, QPoint n0, QPoint n1, int& x, int& y, int& w, int& h);
