#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"

// Polygon cut-outs and point texts. A point text reads "[(x,y),(x,y),...]"
// (no blanks); the reader also takes blanks anywhere and a trailing comma.

// The notice of the point-list commands when no point is marked.
constexpr char kEmptyPointList[] = "The point list is empty: point at the image and press P to add points";

// The corners of the smallest box that holds every point, both inclusive:
// the box is (x1 - x0 + 1) x (y1 - y0 + 1) pixels.
struct PolygonBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
PolygonBox BoundingBox(const QVector<QPoint>& points);

// "[(x,y),(x,y)]" of the points; "[]" for none.
QString PointText(const QVector<QPoint>& points);

// Reads a point text: every "[", "]" and blank is dropped, the rest is split
// at the commas into x and y parts, and reading stops at the first empty
// part (a trailing comma). Throws SnipviewError with the conversion message
// for a part that is no 32-bit integer, and for an x without its y; no
// points are returned then.
QVector<QPoint> ParsePointString(const QString& text);

struct PolygonCut {
  PixelBuffer picture;
  QString text;    // the point text of the polygon
  PolygonBox box;  // the bounding box, cut to the image
  // When asked for: one byte per pixel of the picture, row after row, 1 for
  // a pixel copied from inside the polygon and 0 for the black fill and the
  // outline, so that a black pixel inside can be told from the fill.
  std::vector<uint8_t> inside;
};

// Cuts the polygon through |points| (in order, closed) out of |source|:
// pixels inside keep their colour, all others and the one-pixel outline turn
// black. Untrimmed, the picture keeps the source's size; trimmed, it is the
// bounding box, whose last column and row stay black. Points may lie outside
// the source; the box is cut to the source. Needs a point and a box that
// meets the source (see PolygonCropRefusal).
PolygonCut CropPolygon(const PixelBuffer& source, const QVector<QPoint>& points, bool trim,
                       bool withInside = false);

// Why the polygon cannot be cut out of a picture of |size|, or nothing when
// it can: no points, fewer than 3, or a box entirely outside the picture.
std::optional<QString> PolygonCropRefusal(const QVector<QPoint>& points, QSize size);

// The crop commands' lines: the refusal, or the point text of the cut-out,
// which is returned.
std::optional<PolygonCut> LogPolygonCrop(ResultLog& log, const PixelBuffer& source, const QVector<QPoint>& points,
                                         bool trim);
