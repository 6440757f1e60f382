#pragma once

#include <QPoint>
#include <QPointF>
#include <QVector>
#include <optional>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"

// Test charts and overlays drawn into pixel buffers: division grids for
// stitching checks, identification patterns of ring sectors, the star focus
// pattern and the perspective pattern of slanted squares. Rectangles cover
// x1..x2-1, y1..y2-1, as on a pane's surface; nothing is anti-aliased.

// The outline of the rectangle from (x1, y1) to (x2, y2) in |colour| with a
// pen of |penWidth|, as a pane draws it.
void StrokeRect(PixelBuffer& buffer, int x1, int y1, int x2, int y2, PackedColor colour, int penWidth);

// A grid of |columns| x |rows| cells of W / columns x H / rows pixels (single
// precision). Centred, a cell is centred on every multiple of the cell size,
// so the grid starts half a cell before the top-left corner. Columns and rows
// below 1 draw nothing.
void DrawGrid(PixelBuffer& buffer, int columns, int rows, int penWidth, PackedColor colour, bool centred);

// The corners of a ring sector from |startDegrees| to |endDegrees| between
// the radii r1 and r2: the inner arc from start to end, then the outer arc
// back, about one point per pixel of arc. Angles count from straight down
// towards the right. Logs "arc drawing" and the point counts. Radii below 1
// give no sector (and no line).
QVector<QPoint> RingSectorPoints(ResultLog& log, QPoint centre, float startDegrees, float endDegrees, int r1, int r2);
// Fills that sector in |colour|.
void FillRingSector(PixelBuffer& buffer, ResultLog& log, QPoint centre, float startDegrees, float endDegrees, int r1,
                    int r2, PackedColor colour);

// The centre a pattern takes from the point list: point 0, unless the list
// is empty or the point lies at x <= 400 or y <= 300, where |fallback|.
QPoint PatternCentre(const QVector<QPoint>& points, QPoint fallback);
// The default centres of the two identification patterns.
constexpr QPoint kIdentification1Centre(400, 300);
constexpr QPoint kIdentification2Centre(1200, 400);

// Concentric rings split into quarters (pattern 1) or eighths (pattern 2)
// alternating black and unpainted, the black sectors changing place from
// ring to ring, ring widths shrinking by 0.8.
void DrawIdentificationPattern1(PixelBuffer& buffer, ResultLog& log, QPoint centre);
void DrawIdentificationPattern2(PixelBuffer& buffer, ResultLog& log, QPoint centre);

// A star of 2n wedges of radius |radius| around |centre|, alternating
// |colour1| (first, around 0 degrees) and |colour2|.
void DrawStarPattern(PixelBuffer& buffer, int radius, QPoint centre, int spokes, PackedColor colour1,
                     PackedColor colour2);

// y at x on the line through p1 and p2; none for a vertical line.
std::optional<double> LineYAtX(QPointF p1, QPointF p2, double x);

// Whether lines A (0, aL)-(W, aR) and B (0, bL)-(W, bR) make a band of
// slanted squares: finite, and at least one pixel apart at both edges.
bool SlantedBandsValid(double aL, double bL, double aR, double bR);

// A slanted chessboard of squares and gaps whose rows follow the band
// between lines A and B, repeated over the whole buffer. False, with
// nothing drawn, unless SlantedBandsValid. The two ends of each line are
// ordered on their own, so lines that cross inside the image give the band
// between the upper ends and the lower ends.
bool DrawSlantedSquares(PixelBuffer& buffer, double aL, double bL, double aR, double bR, PackedColor colour);

// The quadrilateral of four marked points as two lines of slanted squares:
// the points in the order 0 upper left, 1 lower left, 2 upper right, 3 lower
// right (roughly), line A through points 0 and 2, line B through 1 and 3,
// and the lines' heights at the left (x = 0) and right (x = width) edges.
struct SlantedQuadrilateral {
  QVector<QPoint> points;
  double yA0 = 0, yB0 = 0, yAW = 0, yBW = 0;
};
// None, with a log line saying why, for other than four points, a vertical line or lines that do not
// make a band (SlantedBandsValid).
std::optional<SlantedQuadrilateral> SlantedQuadrilateralOf(ResultLog& log, QVector<QPoint> points, int width);

// The pen styles the line-style test cycles through, by their number 0..9:
// solid, dash, dot, dash-dot, dash-dot-dot, clear, inside frame, user style,
// alternate; style 9 (one past the last) draws solid.
Qt::PenStyle PenStyleNumber(int number);
