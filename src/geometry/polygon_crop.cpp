#include "geometry/polygon_crop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "base/numbers.h"

namespace {

// Inclusive pixel ranges of a rectangle, in source coordinates.
struct Span {
  int left, top, right, bottom;
  bool Empty() const { return left > right || top > bottom; }
  Span Meet(const Span& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
};

// The rows of the picture being cut, reached without the toolkit's
// per-call checks.
struct Rows {
  explicit Rows(PixelBuffer& picture, std::vector<uint8_t>* insideMask)
      : bits(picture.bits()), stride(picture.bytesPerLine()), width(picture.width()),
        inside(insideMask ? insideMask->data() : nullptr) {}
  RGBTriple* operator[](int y) const { return reinterpret_cast<RGBTriple*>(bits + y * stride); }
  // The row of the inside mask, or null when it is not kept.
  uint8_t* Inside(int y) const { return inside ? inside + qsizetype(y) * width : nullptr; }
  uchar* bits;
  qsizetype stride;
  int width;
  uint8_t* inside;
};

// A polygon side that is not level; it crosses the rows top..bottom - 1.
struct Edge {
  double x0, y0, slope;  // x at row y is x0 + (y - y0) * slope
  int top, bottom;
};

std::vector<Edge> SlopedEdges(const QVector<QPoint>& points) {
  std::vector<Edge> edges;
  for (qsizetype i = 0; i < points.size(); ++i) {
    QPoint a = points[i];
    QPoint b = points[(i + 1) % points.size()];
    if (a.y() == b.y()) continue;
    if (a.y() > b.y()) std::swap(a, b);
    edges.push_back({double(a.x()), double(a.y()), (double(b.x()) - a.x()) / (double(b.y()) - a.y()), a.y(), b.y()});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.top < r.top; });
  return edges;
}

// Copies the pixels of |source| inside the polygon (even-odd rule, pixel
// positions at whole coordinates) and within |copyable| into |out|, whose
// pixel (0, 0) is |origin| of the source. Row by row: only the sides that
// cross a row are visited, kept in the order of their crossings (which
// changes little from one row to the next, so an insertion sort keeps it in
// about linear time), and each run of inside pixels is one copy.
void CopyInside(const PixelBuffer& source, const QVector<QPoint>& points, const Span& copyable, QPoint origin,
                const Rows& out) {
  struct Crossing {
    double x;
    const Edge* edge;
  };
  const std::vector<Edge> edges = SlopedEdges(points);
  std::vector<Crossing> active;
  size_t next = 0;
  const int firstRow = edges.empty() ? copyable.bottom + 1 : std::max(copyable.top, edges.front().top);
  for (int y = firstRow; y <= copyable.bottom; ++y) {
    for (; next < edges.size() && edges[next].top <= y; ++next) active.push_back({0, &edges[next]});
    std::erase_if(active, [y](const Crossing& c) { return c.edge->bottom <= y; });
    if (active.empty()) {
      if (next == edges.size()) break;
      continue;
    }
    for (Crossing& c : active) c.x = c.edge->x0 + (y - c.edge->y0) * c.edge->slope;
    for (size_t i = 1; i < active.size(); ++i)
      for (size_t j = i; j > 0 && active[j].x < active[j - 1].x; --j) std::swap(active[j], active[j - 1]);
    const RGBTriple* from = Row(source, y);
    RGBTriple* to = out[y - origin.y()];
    for (size_t i = 0; i + 1 < active.size(); i += 2) {
      const double first = std::max(std::ceil(active[i].x), double(copyable.left));
      const double last = std::min(std::floor(active[i + 1].x), double(copyable.right));
      if (first > last) continue;
      const int x = static_cast<int>(first);
      const int count = static_cast<int>(last) - x + 1;
      std::memcpy(to + (x - origin.x()), from + x, count * sizeof(RGBTriple));
      if (uint8_t* inside = out.Inside(y - origin.y())) std::memset(inside + (x - origin.x()), 1, count);
    }
  }
}

// Blackens the pixels of the straight line from |a| to |b| (both ends
// included) that lie in |area|; only the part inside is walked, so far-away
// points cost nothing.
void BlackenLine(QPoint a, QPoint b, const Span& area, QPoint origin, const Rows& out) {
  const double dx = double(b.x()) - a.x();
  const double dy = double(b.y()) - a.y();
  const bool alongX = std::fabs(dx) >= std::fabs(dy);
  const int from = alongX ? std::max(std::min(a.x(), b.x()), area.left) : std::max(std::min(a.y(), b.y()), area.top);
  const int to = alongX ? std::min(std::max(a.x(), b.x()), area.right) : std::min(std::max(a.y(), b.y()), area.bottom);
  for (int major = from; major <= to; ++major) {
    const double minor = alongX ? (dx == 0 ? a.y() : a.y() + (major - double(a.x())) * dy / dx)
                                : a.x() + (major - double(a.y())) * dx / dy;
    // The minor coordinate lies between the ends', so it fits in 32 bits.
    const int m = static_cast<int>(std::nearbyint(minor));
    const int x = alongX ? major : m;
    const int y = alongX ? m : major;
    if (x < area.left || x > area.right || y < area.top || y > area.bottom) continue;
    out[y - origin.y()][x - origin.x()] = RGBTriple{0, 0, 0};
    if (uint8_t* inside = out.Inside(y - origin.y())) inside[x - origin.x()] = 0;
  }
}

QString ConversionError(const QString& text) { return QStringLiteral("'%1' is not a valid integer value").arg(text); }

int PointPart(QString part, QChar bracket) {
  part.remove(bracket);
  int value = 0;
  if (!ParseInt32(part, value)) throw SnipviewError(ConversionError(part));
  return value;
}

}  // namespace

PolygonBox BoundingBox(const QVector<QPoint>& points) {
  if (points.isEmpty()) return {};
  PolygonBox box{points[0].x(), points[0].y(), points[0].x(), points[0].y()};
  for (const QPoint& p : points) {
    box.x0 = std::min(box.x0, p.x());
    box.y0 = std::min(box.y0, p.y());
    box.x1 = std::max(box.x1, p.x());
    box.y1 = std::max(box.y1, p.y());
  }
  return box;
}

QString PointText(const QVector<QPoint>& points) {
  QStringList parts;
  for (const QPoint& p : points) parts << Fmt("(%d,%d)", p.x(), p.y());
  return "[" + parts.join(',') + "]";
}

QVector<QPoint> ParsePointString(const QString& text) {
  QString rest;
  for (const QChar c : text)
    if (c != '[' && c != ']' && !c.isSpace()) rest += c;
  const QStringList parts = rest.split(',');
  QVector<QPoint> points;
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    if (i + 1 >= parts.size())
      throw SnipviewError(QStringLiteral("The point text ends with an x without its y: '%1'").arg(parts[i]));
    const int x = PointPart(parts[i], '(');
    const int y = PointPart(parts[i + 1], ')');
    points.append(QPoint(x, y));
  }
  return points;
}

std::optional<QString> PolygonCropRefusal(const QVector<QPoint>& points, QSize size) {
  if (points.isEmpty()) return QString(kEmptyPointList);
  if (points.size() < 3)
    return Fmt("A polygon needs at least 3 points, the point list holds %d", static_cast<int>(points.size()));
  const PolygonBox box = BoundingBox(points);
  if (box.x1 < 0 || box.y1 < 0 || box.x0 >= size.width() || box.y0 >= size.height())
    return QStringLiteral("The polygon lies outside the image");
  return std::nullopt;
}

PolygonCut CropPolygon(const PixelBuffer& source, const QVector<QPoint>& points, bool trim, bool withInside) {
  const PolygonBox raw = BoundingBox(points);
  const Span image{0, 0, source.width() - 1, source.height() - 1};
  const Span box = Span{raw.x0, raw.y0, raw.x1, raw.y1}.Meet(image);
  PolygonCut cut;
  cut.text = PointText(points);
  cut.box = {box.left, box.top, box.right, box.bottom};
  if (box.Empty() || points.isEmpty()) return cut;

  // Trimmed, the picture is the box, and the copy leaves out the box's last
  // column and row.
  const Span area = trim ? box : image;
  const Span copyable = trim ? Span{raw.x0, raw.y0, raw.x1 - 1, raw.y1 - 1}.Meet(image) : image;
  const QPoint origin(area.left, area.top);
  cut.picture = NewPixelBuffer(area.right - area.left + 1, area.bottom - area.top + 1);
  if (withInside) cut.inside.assign(size_t(cut.picture.width()) * cut.picture.height(), 0);
  const Rows rows(cut.picture, withInside ? &cut.inside : nullptr);
  std::memset(rows.bits, 0, cut.picture.sizeInBytes());
  if (!copyable.Empty()) CopyInside(source, points, copyable, origin, rows);
  for (qsizetype i = 0; i < points.size(); ++i)
    BlackenLine(points[i], points[(i + 1) % points.size()], area, origin, rows);
  return cut;
}

std::optional<PolygonCut> LogPolygonCrop(ResultLog& log, const PixelBuffer& source, const QVector<QPoint>& points,
                                         bool trim) {
  if (const auto refusal = PolygonCropRefusal(points, source.size())) {
    log.Append(*refusal);
    log.SelectLast();
    return std::nullopt;
  }
  PolygonCut cut = CropPolygon(source, points, trim);
  log.Append(cut.text);
  return cut;
}
