/*
 * Plane geometry on pixel points and double coordinates: the circle through three points, line
 * crossings with exact or tolerant equality tests, a least-squares line, and moving a rectangle
 * between two point-pair frames. The functions share no state. Both crossing functions hand a
 * vertical line to one helper.
 */
#include "geometry/point_geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/numbers.h"

namespace {

// Equal within the default tolerance of floating-point comparison.
bool SameValue(double a, double b) {
  // The tolerance is 1e-12 of the smaller magnitude, never below 1e-12: 1000 and 1000.0000000005
  // differ by 5e-10, within 1e-9, so they count as equal.
  const double epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  return std::fabs(a - b) <= epsilon;
}

bool FitsInt32(double value) { return value >= INT_MIN && value <= INT_MAX; }

}  // namespace

// Adding 0.0 turns -0.0 into +0.0 under default rounding and leaves every other value unchanged.
double Degrees(double radians) { return radians * kDegreesPerRadian + 0.0; }

int RoundToPixel(double value) {
  // The comparisons are negated so that NaN, which fails both, comes out as INT_MIN instead of
  // reaching the cast.
  if (!(value > INT_MIN)) return INT_MIN;
  if (!(value < INT_MAX)) return INT_MAX;
  return static_cast<int>(Round(value));
}

bool CircleThrough3Points(QPoint a, QPoint b, QPoint c, QPoint& centre, double& radius) {
  // 128-bit integers: the squares of 32-bit coordinates and their products
  // stay exact, where 32 bits overflow for a 4K frame.
  using Wide = __int128;
  const Wide ax = a.x(), ay = a.y(), bx = b.x(), by = b.y(), cx = c.x(), cy = c.y();
  // p x + q y = e and r x + s y = f are the perpendicular bisectors of AB and BC, and the centre
  // solves both.
  const Wide p = 2 * (bx - ax);
  const Wide q = 2 * (by - ay);
  const Wide e = bx * bx + by * by - ax * ax - ay * ay;
  const Wide r = 2 * (cx - bx);
  const Wide s = 2 * (cy - by);
  const Wide f = cx * cx + cy * cy - bx * bx - by * by;
  const Wide denominator = p * s - r * q;
  // Zero exactly when AB and BC are parallel. For A(0,0), B(2,0), C(0,2): p=4, q=0, e=4, r=-4,
  // s=4, f=0, denominator 16, centre (1,1), radius about 1.414.
  if (denominator == 0) return false;
  const long double x = static_cast<long double>(e * s - f * q) / static_cast<long double>(denominator);
  const long double y = static_cast<long double>(r * e - f * p) / static_cast<long double>(-denominator);
  if (!FitsInt32(static_cast<double>(x)) || !FitsInt32(static_cast<double>(y))) return false;
  centre = QPoint(static_cast<int>(Round(static_cast<double>(x))), static_cast<int>(Round(static_cast<double>(y))));
  const double dx = static_cast<double>(centre.x()) - a.x();
  const double dy = static_cast<double>(centre.y()) - a.y();
  // Measured to A only, from the rounded centre, so the distances to B and C can differ slightly.
  radius = std::sqrt(dx * dx + dy * dy);
  return true;
}

namespace {

// The crossing where line 1 (vertical1) or line 2 (otherwise) is vertical
// and the other is not: the vertical line's x on the other line.
bool CrossingWithVertical(bool vertical1, double x1, double y1, double x2, double y2, double x3, double y3,
                          double x4, double y4, double& x, double& y) {
  if (vertical1 ? y2 == y1 : y4 == y3) return false;  // two equal points make no line
  if (vertical1) {
    x = x1;
    y = (y4 - y3) / (x4 - x3) * (x - x3) + y3;
  } else {
    x = x3;
    y = (y2 - y1) / (x2 - x1) * (x - x1) + y1;
  }
  return true;
}

}  // namespace

bool LineIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, double& x, double& y) {
  const bool vertical1 = x2 - x1 == 0, vertical2 = x4 - x3 == 0;
  if (vertical1 && vertical2) return false;
  if (vertical1 || vertical2) return CrossingWithVertical(vertical1, x1, y1, x2, y2, x3, y3, x4, y4, x, y);
  const double k1 = (y2 - y1) / (x2 - x1);
  const double k2 = (y4 - y3) / (x4 - x3);
  if (k1 == k2) return false;
  // This is k1 (x - x1) + y1 = k2 (x - x3) + y3 solved for x. Because the test is exact, nearly
  // parallel lines give very large coordinates.
  x = (k1 * x1 - k2 * x3 - y1 + y3) / (k1 - k2);
  y = k1 * x - k1 * x1 + y1;
  return true;
}

bool LineIntersectionWithAngle(double x1, double y1, double x2, double y2, double x3, double y3,
                               double x4, double y4, double& x, double& y, double& angle) {
  // Nearly equal x values or slopes count as equal here, unlike in LineIntersection.
  const bool vertical1 = SameValue(x2, x1), vertical2 = SameValue(x4, x3);
  if (vertical1 && vertical2) return false;
  if (vertical1 || vertical2) {
    if (!CrossingWithVertical(vertical1, x1, y1, x2, y2, x3, y3, x4, y4, x, y)) return false;
  } else {
    const double k1 = (y2 - y1) / (x2 - x1);
    const double k2 = (y4 - y3) / (x4 - x3);
    if (SameValue(k1, k2)) return false;
    x = (k1 * x1 - k2 * x3 - y1 + y3) / (k1 - k2);
    y = k1 * (x - x1) + y1;
  }
  const double ux = x2 - x1, uy = y2 - y1, vx = x4 - x3, vy = y4 - y3;
  const double lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
  if (lengths == 0) return false;
  // The cosine is clamped because rounding can push it just past ±1, where acos gives NaN.
  // Directions (1,0) and (0,1) give 90; reversing one direction gives the supplement.
  angle = Degrees(std::acos(std::clamp((ux * vx + uy * vy) / lengths, -1.0, 1.0)));
  return true;
}

bool FitLineLeastSquares(const QVector<QPointF>& points, double& k, double& b) {
  const double n = points.size();
  double sx = 0, sy = 0, sxy = 0, sxx = 0;
  for (const QPointF& p : points) {
    sx += p.x();
    sy += p.y();
    sxy += p.x() * p.y();
    sxx += p.x() * p.x();
  }
  const double denominator = n * sxx - sx * sx;
  // For (0,1), (1,3), (2,5): n=3, sx=3, sy=9, sxy=13, sxx=5, denominator 6, so k=2 and b=1.
  if (n == 0 || denominator == 0) return false;
  k = (n * sxy - sx * sy) / denominator;
  b = (sy - k * sx) / n;
  return true;
}

bool TransformByTwoPoints(QPoint r0, QPoint r1, QPoint n0, QPoint n1, int& x, int& y, int& w, int& h) {
  const double referenceLength = std::hypot(r1.x() - r0.x(), r1.y() - r0.y());
  if (referenceLength == 0) return false;
  const double referenceAngle = std::atan2(r1.y() - r0.y(), r1.x() - r0.x());
  const double newAngle = std::atan2(n1.y() - n0.y(), n1.x() - n0.x());
  const double newLength = std::hypot(n1.x() - n0.x(), n1.y() - n0.y());
  const float t = static_cast<float>(newAngle - referenceAngle);
  const float s = static_cast<float>(newLength / referenceLength);
  const double cosT = std::cos(t), sinT = std::sin(t);
  // The corner is turned and scaled about the image origin, then shifted by N0 - R0. With R0(0,0),
  // R1(100,100), N0(10,10), N1(110,110), t=0 and s=1, so (50,50,20,10) becomes (60,60,20,10).
  const int newX = static_cast<int>(Round((x * cosT - y * sinT) * s + (n0.x() - r0.x())));
  const int newY = static_cast<int>(Round((x * sinT + y * cosT) * s + (n0.y() - r0.y())));
  w = static_cast<int>(Round(w * s));
  h = static_cast<int>(Round(h * s));
  x = newX;
  y = newY;
  return true;
}
