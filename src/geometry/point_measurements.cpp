/*
 * Each measurement first checks that the point list is long enough, logging the shortfall if not.
 * It then computes its figures through the point geometry functions, appends fixed-format lines to
 * the log and returns the figures in an optional. Only the leading points a measurement needs are
 * read; the regression alone uses every point. The two self-checks feed fixed inputs to
 * LineIntersection and TransformByTwoPoints and format what comes back.
 */
#include "geometry/point_measurements.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/numbers.h"
#include "geometry/point_geometry.h"

namespace {

// Logs why a measurement cannot run on so few points; true when it can.
bool HasPoints(ResultLog& log, const TArrayOfTPoint& points, int needed, const char* measurement) {
  // For example, the circle with two points logs "The circle needs 3 points, the point list holds
  // 2".
  if (points.size() >= needed) return true;
  log.Append(Fmt("%s needs %d points, the point list holds %d", measurement, needed,
                 static_cast<int>(points.size())));
  log.SelectLast();
  return false;
}

// The differences are taken in double, since two extreme int coordinates can differ by more than
// an int holds.
double Distance(QPoint a, QPoint b) { return std::hypot(double(a.x()) - b.x(), double(a.y()) - b.y()); }

// An end of the regression line at column |x|, moved along the line onto
// the first or last row when it lies above or below the image. A level line
// has no other column to move to and keeps its column.
QPoint LineEnd(double k, double b, int x, int height) {
  const int y = RoundToPixel(k * x + b);
  // Solving k x + b = 0 for the column of row 0: k=2, b=-10 at column 0 gives y=-10, so the end
  // moves to (5, 0).
  if (y < 0) return k == 0 ? QPoint(x, 0) : QPoint(RoundToPixel(-b / k), 0);
  if (y > height - 1) return k == 0 ? QPoint(x, height - 1) : QPoint(RoundToPixel((height - 1 - b) / k), height - 1);
  return QPoint(x, y);
}

// The point's offset from the centre of the frame, where it fits in 32 bits.
std::optional<QPoint> OffsetFromFrameCentre(QPoint point, QSize frame) {
  // The offset is computed in 64 bits so that the subtraction cannot overflow. Integer halving
  // puts the centre of a 641-wide frame at 320.
  const qint64 x = qint64{point.x()} - frame.width() / 2;
  const qint64 y = qint64{point.y()} - frame.height() / 2;
  if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX) return std::nullopt;
  return QPoint(static_cast<int>(x), static_cast<int>(y));
}

}  // namespace

void LogFirstPoint(ResultLog& log, QPoint point) {
  log.Append(Fmt("[%3d,%3d]", point.x(), point.y()));
  log.SelectLast();
}

std::optional<LengthAndAngle> LogLengthAndAngle(ResultLog& log, const TArrayOfTPoint& points) {
  if (!HasPoints(log, points, 2, "Length and angle")) return std::nullopt;
  log.Append(Fmt("num of point:%3d", 2));
  LengthAndAngle result;
  QPoint previous = points[0];
  // previous starts at point 0, so the first step adds 0 and the length is just |p0p1|: (0,0),
  // (3,4) logs L:0 and then L:5.
  for (int j = 0; j < 2; ++j) {
    // Differences of 32-bit coordinates need 33 bits: taken in double.
    const float dx = static_cast<float>(double(points[j].x()) - previous.x());
    const float dy = static_cast<float>(double(points[j].y()) - previous.y());
    result.length += std::sqrt(dx * dx + dy * dy);
    log.Append(Fmt("point:%2d [%3d,%3d] L:%3.5f", j, points[j].x(), points[j].y(), result.length));
    previous = points[j];
  }
  log.Append(Fmt("L: %3.5f", result.length));
  const QPoint p0 = points[0], p1 = points[1];
  if (p0 == p1) {
    log.Append("angle: none, the two points are the same");
  } else {
    // A vertical line stands at 90 degrees.
    result.angle = p0.x() == p1.x() ? 90.0 : Degrees(std::atan((double(p1.y()) - p0.y()) / (double(p0.x()) - p1.x())));
    log.Append(Fmt("angle: %3.2f", *result.angle));
  }
  log.SelectLast();
  return result;
}

std::optional<CircleFigures> LogCircle(ResultLog& log, const TArrayOfTPoint& points, QSize frame) {
  if (!HasPoints(log, points, 3, "The circle")) return std::nullopt;
  CircleFigures result;
  if (!CircleThrough3Points(points[0], points[1], points[2], result.centre, result.radius)) {
    log.Append("no circle: the three points lie on one line");
    log.SelectLast();
    return std::nullopt;
  }
  const std::optional<QPoint> offset = OffsetFromFrameCentre(result.centre, frame);
  if (!offset) {
    log.Append("no circle: its centre lies beyond the 32-bit range");
    log.SelectLast();
    return std::nullopt;
  }
  log.Append(Fmt("center[%3d,%3d],r:%5.2f", result.centre.x(), result.centre.y(), result.radius));
  result.offset = *offset;
  // The offset is squared in float, as is the distance field.
  const float dx = static_cast<float>(result.offset.x());
  const float dy = static_cast<float>(result.offset.y());
  result.distance = std::sqrt(dx * dx + dy * dy);
  log.Append(Fmt("Eccentric Distance[%3d,%3d], d:%5.2f", result.offset.x(), result.offset.y(), result.distance));
  return result;
}

std::optional<CrossingFigures> LogCrossing(ResultLog& log, const TArrayOfTPoint& points) {
  if (!HasPoints(log, points, 4, "The cross point")) return std::nullopt;
  const QPointF p[4] = {points[0], points[1], points[2], points[3]};
  CrossingFigures result;
  double x = 0, y = 0, angle = 0;
  if (LineIntersection(p[0].x(), p[0].y(), p[1].x(), p[1].y(), p[2].x(), p[2].y(), p[3].x(), p[3].y(), x, y)) {
    result.crossing = QPointF(x, y);
    log.Append(Fmt("criss point: x= %3.2f y= %3.2f ", x, y));
  } else {
    log.Append("criss point: none, the lines are parallel");
  }
  // The tolerant function runs only for the angle. It overwrites x and y, but the crossing already
  // stored keeps the value from the exact test.
  if (LineIntersectionWithAngle(p[0].x(), p[0].y(), p[1].x(), p[1].y(), p[2].x(), p[2].y(), p[3].x(), p[3].y(),
                                x, y, angle)) {
    result.angle = angle;
    log.Append(Fmt("angle: %3.2f", angle));
  } else {
    log.Append("Error");
  }
  log.SelectLast();
  return result;
}

void LogPolylinePoints(ResultLog& log, const TArrayOfTPoint& points, int first, int last) {
  // first..last must lie within points, because the indices are used without a check.
  for (int i = first; i <= last; ++i) log.Append(Fmt("Point:%2d [%3d,%3d]", i, points[i].x(), points[i].y()));
}

std::optional<SmiaFigures> LogSmiaDistortion(ResultLog& log, const TArrayOfTPoint& points) {
  if (!HasPoints(log, points, 6, "SMIA TV Distortion")) return std::nullopt;
  log.Append(QString::number(points.size()));
  SmiaFigures result;
  result.a1 = Distance(points[0], points[1]);
  result.a2 = Distance(points[2], points[3]);
  result.b = Distance(points[4], points[5]);
  log.Append(Fmt("A1:%5.2f, A2:%5.2f, B:%5.2f", result.a1, result.a2, result.b));
  if (result.b == 0) {
    log.Append("Distortion: none, B is 0 (points 4 and 5 are the same)");
    return result;
  }
  // The distortion is the percentage by which the mean side height exceeds the centre height. With
  // A1=104, A2=102 and B=100, the mean is 103 and d is 3, which logs pincushion.
  const double d = ((result.a1 + result.a2) / 2 - result.b) * 100 / result.b;
  result.distortion = d;
  log.Append(Fmt("Distortion:%5.2f%%", d));
  log.Append(d > 0 ? "Pincushion Distortion" : "Barrel Distortion");
  return result;
}

std::optional<RegressionFigures> LogRegression(ResultLog& log, const TArrayOfTPoint& points, QSize image) {
  if (!HasPoints(log, points, 2, "The regression line")) return std::nullopt;
  QVector<QPointF> samples;
  for (const QPoint& p : points) samples.append(p);
  RegressionFigures r;
  if (!FitLineLeastSquares(samples, r.k, r.b)) {
    log.Append("no regression line: all points have the same x");
    log.SelectLast();
    return std::nullopt;
  }
  // The ends lie at columns 0 and width - 1, each moved onto the first or last row when the line
  // leaves the image there.
  r.start = LineEnd(r.k, r.b, 0, image.height());
  r.end = LineEnd(r.k, r.b, image.width() - 1, image.height());
  log.Append(Fmt("[%3d %3d]~[%3d %3d] ", r.start.x(), r.start.y(), r.end.x(), r.end.y()));
  log.Append(Fmt("Y=(%3.1f)*X + %3.1f  ", r.k, r.b));
  // The angle with the y axis upward: -arctan(k), defined for every slope.
  r.angle = Degrees(-std::atan(r.k));
  log.Append(Fmt("angle: %3.2f", r.angle));
  log.SelectLast();
  const double k2 = r.k * r.k;
  for (const QPoint& p : points) {
    // The distance from the line k x - y + b = 0 and the foot of the perpendicular are computed
    // here. For k=0, b=5 and point (3,9), d is 4 and the foot is (3,5).
    const double d = std::fabs(r.k * p.x() - p.y() + r.b) / std::sqrt(k2 + 1);
    r.distances.push_back(d);
    r.feet.emplace_back(RoundToPixel((p.x() + r.k * (p.y() - r.b)) / (k2 + 1)),
                        RoundToPixel((r.k * p.x() + k2 * p.y() + r.b) / (k2 + 1)));
    log.Append(Fmt("p0 distance =%3.1f", d));
  }
  return r;
}

QString LineIntersectionSelfCheck() {
  double x = 0, y = 0;
  // The lines have slopes 1 and -1, so the shown result is x= -0.50 y= 2.50.
  LineIntersection(0, 3, -3, 0, 0, 2, 2, 0, x, y);
  return Fmt("x= %3.2f y= %3.2f ", x, y);
}

void LogTransformSelfCheck(ResultLog& log) {
  // The first new pair is the reference shifted by (10,10), so its line shows (60,60) with w 20
  // and h 10. The second also turns and scales.
  const QPoint newEnds[2] = {QPoint(110, 110), QPoint(108, 130)};
  for (const QPoint& n1 : newEnds) {
    int x = 50, y = 50, w = 20, h = 10;
    TransformByTwoPoints(QPoint(0, 0), QPoint(100, 100), QPoint(10, 10), n1, x, y, w, h);
    log.Append(Fmt("new position:x:%3d , y:%3d   w:%3d , h:%3d", x, y, w, h));
  }
}
