// Test charts drawn into pixel buffers with an aliased painter, so that the
// window and the command-line tool draw the same pixels.
#include "geometry/test_patterns.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "base/five_place_pi.h"
#include "base/numbers.h"
#include "geometry/point_geometry.h"

namespace {

// An aliased painter on a buffer, with a pen and brush of one colour.
class BufferPainter {
 public:
  // Antialiasing off makes every edge set whole pixels in the given colour, with no blended
  // shades.
  explicit BufferPainter(PixelBuffer& buffer) : painter_(&buffer) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
  }
  // The miter join keeps wide outline corners square; with no brush only the stroke is painted.
  void Outline(PackedColor colour, int width) {
    QPen pen(ToQColor(colour), width, Qt::SolidLine);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
    painter_.setBrush(Qt::NoBrush);
  }
  void Solid(PackedColor colour) {
    painter_.setPen(QPen(ToQColor(colour), 1));
    painter_.setBrush(ToQColor(colour));
  }
  // The rectangle x1..x2-1, y1..y2-1 (corners in either order), stroked.
  void Rect(int x1, int y1, int x2, int y2) {
    // Both corners of a QRect count, and an aliased drawRect strokes one pixel past the rect's
    // width, hence the shrink: x1 = 0, x2 = 10 stroke columns 0..9.
    const QRect area(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
    painter_.drawRect(area.adjusted(0, 0, -1, -1));
  }
  void Polygon(const QPolygon& points) { painter_.drawPolygon(points); }

 private:
  QPainter painter_;
};

// A ring-sector corner: angles from straight down towards the right.
QPoint SectorPoint(QPoint centre, float degrees, int radius) {
  // x takes the sine and y the cosine, so 0 degrees is straight down and 90 degrees points right.
  const double t = degrees * kFivePlacePi / 180;
  return centre + QPoint(static_cast<int>(Round(std::sin(t) * radius)), static_cast<int>(Round(std::cos(t) * radius)));
}

// Round(w x 0.8) with 0.8 in single precision, one less when that is w.
int ShrinkRing(int w) {
  // Falling strictly is what ends the loop in DrawRings: 100 gives 80, but 2 gives 1.6, which
  // rounds back to 2, so 1 is returned.
  const int next = static_cast<int>(Round(w * static_cast<double>(0.8f)));
  return next == w ? w - 1 : next;
}

struct Sector {
  float from, to;
};

// Rings of alternating sector sets: |first| between r and r + w, |second|
// in the next ring, widths shrinking by 0.8 while w > |minimum|.
void DrawRings(PixelBuffer& buffer, ResultLog& log, QPoint centre, int w, int minimum,
               const std::vector<Sector>& first, const std::vector<Sector>& second) {
  // Each pass draws two rings: for w = 100 the first set covers 2..102, then w2 = 80 gives the
  // second set over 102..182, and w = 64, r = 182 follow. Only w is tested, so a pass's second
  // ring is drawn even when w2 is at or below minimum.
  int r = 2;
  while (w > minimum) {
    for (const Sector& s : first) FillRingSector(buffer, log, centre, s.from, s.to, r, r + w, clBlack);
    const int w2 = ShrinkRing(w);
    r += w;
    for (const Sector& s : second) FillRingSector(buffer, log, centre, s.from, s.to, r, r + w2, clBlack);
    w = ShrinkRing(w2);
    r += w2;
  }
}

// The widest value a slanted-square line may take at an image edge: far
// enough for any picture, near enough that stepping a band by one pixel
// still counts in double precision.
constexpr double kSlantedLimit = 1e7;

// a and b are the upper and lower lines' heights at the left and right edges, and d is the band
// height there; Step moves each edge by whole bands, possibly negative, and keeps b = a + d.
struct Band {
  double aL, bL, aR, bR, dL, dR;
  void Step(double periods) {
    aL += periods * dL;
    aR += periods * dR;
    bL = aL + dL;
    bR = aR + dR;
  }
};

// One row of squares and gaps between the upper and lower quarter lines
// of the band.
void DrawSquareRow(BufferPainter& painter, const Band& band, int width, int height) {
  // up and lo run a quarter band inside the two lines, so a row covers the band's middle half; a
  // square is as wide as the row is high at t, and the gap after it is as wide as the height at r.
  const double w = width;
  auto up = [&](double x) { return x / w * (band.aR + band.dR / 4 - band.aL - band.dL / 4) + band.aL + band.dL / 4; };
  auto lo = [&](double x) { return x / w * (band.bR - band.dR / 4 - band.bL + band.dL / 4) + band.bL - band.dL / 4; };
  double t = 5;
  while (t < w) {
    const double r = t + lo(t) - up(t);
    const double ys[] = {up(t), lo(t), lo(r), up(r)};
    if (*std::max_element(ys, ys + 4) >= -1 && *std::min_element(ys, ys + 4) < height + 1) {
      painter.Polygon(QPolygon({QPoint(RoundToPixel(t), RoundToPixel(ys[0])), QPoint(RoundToPixel(t), RoundToPixel(ys[1])),
                                QPoint(RoundToPixel(r), RoundToPixel(ys[2])), QPoint(RoundToPixel(r), RoundToPixel(ys[3]))}));
    }
    const double next = r + lo(r) - up(r);
    // Lines that close beyond the right edge could send the walk back.
    if (!(next > t)) break;
    t = next;
  }
}

}  // namespace

void StrokeRect(PixelBuffer& buffer, int x1, int y1, int x2, int y2, PackedColor colour, int penWidth) {
  if (buffer.isNull()) return;
  BufferPainter painter(buffer);
  painter.Outline(colour, penWidth);
  painter.Rect(x1, y1, x2, y2);
}

// Cells keep fractional sizes and each corner is rounded on its own, so 3 columns over 1000 pixels
// start at 0, 333 and 667 and share edges without gaps.
void DrawGrid(PixelBuffer& buffer, int columns, int rows, int penWidth, PackedColor colour, bool centred) {
  if (buffer.isNull() || columns < 1 || rows < 1) return;
  const float width = static_cast<float>(buffer.width()), height = static_cast<float>(buffer.height());
  const float gx = width / columns, gy = height / rows;
  BufferPainter painter(buffer);
  painter.Outline(colour, penWidth);
  // Centred, one more cell shows in each direction: 2 columns over 100 pixels give cells starting
  // at -25, 25 and 75.
  for (float y = centred ? -gy / 2 : 0; y < height; y += gy)
    for (float x = centred ? -gx / 2 : 0; x < width; x += gx)
      painter.Rect(static_cast<int>(Round(x)), static_cast<int>(Round(y)), static_cast<int>(Round(x + gx)),
                   static_cast<int>(Round(y + gy)));
}

QVector<QPoint> RingSectorPoints(ResultLog& log, QPoint centre, float a, float b, int r1, int r2) {
  if (r1 < 1 || r2 < 1) return {};
  log.Append("arc drawing");
  // Steps of 360/r degrees give the larger radius more points, and the strict tests stop short of
  // the far end, which is added on its own. a = 0, b = 90, r1 = 2, r2 = 102 give inner = 0, outer
  // = 25 and 29 points in all.
  const float s1 = 360.0f / r1, s2 = 360.0f / r2;
  int inner = 0, outer = 0;
  while (a + (inner + 1) * s1 < b) ++inner;
  while (b - (outer + 1) * s2 > a) ++outer;
  log.Append(QString("inner: %1").arg(inner + 1));
  log.Append(QString("inner+outter: %1").arg(inner + outer + 4));
  QVector<QPoint> points;
  points.reserve(inner + outer + 4);
  points.append(SectorPoint(centre, a, r1));
  for (int k = 1; k <= inner; ++k) points.append(SectorPoint(centre, a + k * s1, r1));
  points.append(SectorPoint(centre, b, r1));
  log.Append(QString("check-inner: %1").arg(inner + 2));
  points.append(SectorPoint(centre, b, r2));
  for (int k = 1; k <= outer; ++k) points.append(SectorPoint(centre, b - k * s2, r2));
  points.append(SectorPoint(centre, a, r2));
  log.Append(QString("check-inner+outter: %1").arg(points.size()));
  return points;
}

void FillRingSector(PixelBuffer& buffer, ResultLog& log, QPoint centre, float a, float b, int r1, int r2,
                    PackedColor colour) {
  // The points and their log lines are made before the null check, so the log is written even when
  // nothing is drawn.
  const QVector<QPoint> points = RingSectorPoints(log, centre, a, b, r1, r2);
  if (buffer.isNull() || points.isEmpty()) return;
  BufferPainter painter(buffer);
  painter.Solid(colour);
  painter.Polygon(QPolygon(points));
}

QPoint PatternCentre(const QVector<QPoint>& points, QPoint fallback) {
  if (points.isEmpty() || points[0].x() <= 400 || points[0].y() <= 300) return fallback;
  return points[0];
}

void DrawIdentificationPattern1(PixelBuffer& buffer, ResultLog& log, QPoint centre) {
  // Pattern 1 blackens the quarters 0-90 and 180-270 in one ring and the other two quarters in the
  // next.
  DrawRings(buffer, log, centre, 100, 1, {{0, 90}, {180, 270}}, {{90, 180}, {270, 360}});
}

void DrawIdentificationPattern2(PixelBuffer& buffer, ResultLog& log, QPoint centre) {
  DrawRings(buffer, log, centre, 70, 2, {{-22.5f, 22.5f}, {67.5f, 112.5f}, {157.5f, 202.5f}, {247.5f, 292.5f}},
            {{22.5f, 67.5f}, {112.5f, 157.5f}, {202.5f, 247.5f}, {292.5f, 337.5f}});
}

void DrawStarPattern(PixelBuffer& buffer, int radius, QPoint centre, int spokes, PackedColor colour1,
                     PackedColor colour2) {
  if (buffer.isNull() || spokes < 1) return;
  // e is a quarter of a spoke period and each wedge is 2e wide: 4 spokes give eight 45-degree
  // wedges centred at 0, 45, ... 315. Here x takes the cosine, so 0 degrees points right, unlike
  // SectorPoint.
  const double e = 360.0 / (4 * spokes);
  auto corner = [&](double degrees) {
    const double t = degrees * 0.017453292519943295;
    return centre + QPoint(static_cast<int>(Round(radius * std::cos(t))), static_cast<int>(Round(radius * std::sin(t))));
  };
  BufferPainter painter(buffer);
  auto wedge = [&](double theta, PackedColor colour) {
    painter.Solid(colour);
    painter.Polygon(QPolygon({centre, corner(theta - e), corner(theta + e)}));
  };
  for (double theta = 0; theta < 360 - 2 * e;) {
    wedge(theta, colour1);
    theta += 2 * e;
    wedge(theta, colour2);
    theta += 2 * e;
  }
}

std::optional<double> LineYAtX(QPointF p1, QPointF p2, double x) {
  if (p2.x() == p1.x()) return std::nullopt;
  return (x - p1.x()) / (p2.x() - p1.x()) * (p2.y() - p1.y()) + p1.y();
}

bool SlantedBandsValid(double aL, double bL, double aR, double bR) {
  for (double v : {aL, bL, aR, bR})
    if (!std::isfinite(v) || std::abs(v) > kSlantedLimit) return false;
  // Heights 10 and 10.5 at the left edge fail the one-pixel gap.
  return std::abs(bL - aL) >= 1 && std::abs(bR - aR) >= 1;
}

bool DrawSlantedSquares(PixelBuffer& buffer, double aL, double bL, double aR, double bR, PackedColor colour) {
  if (buffer.isNull() || !SlantedBandsValid(aL, bL, aR, bR)) return false;
  // Ordering each pair makes dL and dR at least 1.
  if (aL > bL) std::swap(aL, bL);
  if (aR > bR) std::swap(aR, bR);
  Band band{aL, bL, aR, bR, bL - aL, bR - aR};
  // Back to the band nearest the top, then on past the bands that lie above
  // the picture at both edges (they would draw nothing).
  band.Step(-static_cast<double>(band.dL > band.dR ? Round(bR / band.dR) : Round(bL / band.dL)));
  if (band.bL < -1 && band.bR < -1)
    band.Step(std::min(std::ceil((-1 - band.bL) / band.dL), std::ceil((-1 - band.bR) / band.dR)));
  const int width = buffer.width(), height = buffer.height();
  BufferPainter painter(buffer);
  painter.Solid(colour);
  // Because the lines are straight, a band outside the picture at both edges is outside
  // everywhere, so it is skipped.
  for (; height > band.aL || height > band.aR; band.Step(1)) {
    const bool outside = (band.bL < -1 && band.bR < -1) || (band.aL >= height && band.aR >= height);
    if (!outside) DrawSquareRow(painter, band, width, height);
  }
  return true;
}

std::optional<SlantedQuadrilateral> SlantedQuadrilateralOf(ResultLog& log, QVector<QPoint> p, int width) {
  if (p.size() != 4) {
    log.Append(QString("Quadrilateral_polygon: needs 4 points, got %1").arg(p.size()));
    return std::nullopt;
  }
  const double meanX = (p[0].x() + p[1].x() + p[2].x() + p[3].x()) / 4.0;
  // When point 0 lies right of the mean x, [a, b, c, d] becomes [b, d, c, a]; each pair, 0-1 and
  // 2-3, then goes upper point first.
  if (p[0].x() > meanX) {
    std::swap(p[0], p[1]);
    std::swap(p[1], p[3]);
  }
  if (p[1].y() < p[0].y()) std::swap(p[0], p[1]);
  if (p[3].y() < p[2].y()) std::swap(p[2], p[3]);
  const auto yA0 = LineYAtX(p[0], p[2], 0), yB0 = LineYAtX(p[1], p[3], 0);
  if (!yA0 || !yB0) {
    log.Append("Quadrilateral_polygon: a side is vertical (points of equal x), nothing drawn");
    return std::nullopt;
  }
  // The heights at x = width exist, since the same point pairs already gave heights at x = 0.
  const SlantedQuadrilateral q{p, *yA0, *yB0, *LineYAtX(p[0], p[2], width), *LineYAtX(p[1], p[3], width)};
  if (!SlantedBandsValid(q.yA0, q.yB0, q.yAW, q.yBW)) {
    log.Append("Quadrilateral_polygon: the two lines must lie at least one pixel apart at both image edges, "
               "nothing drawn");
    return std::nullopt;
  }
  return q;
}

Qt::PenStyle PenStyleNumber(int number) {
  // 6 and 7 give solid and 8 dotted; 9 and any other number give solid.
  static const Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine,   Qt::DashDotLine,
                                        Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine, Qt::SolidLine,
                                        Qt::DotLine};
  return number >= 0 && number < 9 ? styles[number] : Qt::SolidLine;
}
