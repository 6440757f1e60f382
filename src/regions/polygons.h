#pragma once

#include <QPoint>
#include <QVector>
#include <vector>

#include "geometry/point_measurements.h"
#include "imaging/pixel_buffer.h"
#include "regions/colour_range.h"

// Outlines of the in-range regions of a picture: the dilated mask, its
// boundary chains and their simplification into polygons. Points are buffer
// pixels, origin top-left, y downward.

// TArrayOfTPoint (a chain or polygon) comes with the point measurements.
using TArrayOfArrayOfTPoint = QVector<TArrayOfTPoint>;

// The black-and-white mask of the in-range pixels of |source|, grown by
// squares of half-size d. Each row but the last is scanned from the left and
// squares are placed every d pixels along a run of in-range pixels, plus one
// at the run's right end (the last in-range pixel within d of where the step
// overshot it); the last row and column are never examined. The square
// around (x, y) covers the columns x - d .. x + d - 1 and the rows
// y - d .. y + d - 1, cut to the buffer. Each row is tested against the
// range once, as bytes; the squares of a row become merged column spans, and
// a running count per column over the window of rows that reach a pixel row
// paints it, so the cost follows the covered area and does not grow with d.
// A half-size below 1 gives a black mask.
PixelBuffer DilateInRangePixels(const PixelBuffer& source, const ColorRange& range, int d);

// A black-and-white mask of one byte per pixel, row after row: 1 for white,
// 0 for black.
struct ByteMask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
};

// The mask of DilateInRangePixels as bytes.
ByteMask DilatedInRangeMask(const PixelBuffer& source, const ColorRange& range, int d);

// The white pixels (blue byte 255) of a picture as bytes.
ByteMask WhiteBytes(const PixelBuffer& mask);

// The centres of the squares DilateInRangePixels places, one byte per pixel
// (1 = a square is centred there), row after row.
std::vector<uint8_t> DilationCentres(const PixelBuffer& source, const ColorRange& range, int d);

// The white pixels (blue byte 255) of rows 1 .. H-2 that have a left, right,
// upper or lower neighbour inside the buffer that is not white, in scan order.
TArrayOfTPoint MaskBoundaryPixels(const PixelBuffer& mask);
TArrayOfTPoint MaskBoundaryPixels(const ByteMask& mask);

// Chains boundary pixels in place: from each point the eight neighbours are
// tried clockwise from the last direction turned back by three steps
// (starting at the upper left), and the first one among the points not yet
// chained becomes the next point (it swaps places with the point that stood
// there). A point with no such neighbour ends its chain. Returns the chains
// in order. The neighbour search goes through a bit grid of the occupied
// pixels and their ranks, so the cost is linear in the number of points.
TArrayOfArrayOfTPoint ChainBoundaryPixels(TArrayOfTPoint points);

// MaskBoundaryPixels and ChainBoundaryPixels. False, with no chains, when the
// mask has fewer than 3 boundary pixels.
bool TraceMaskOutlines(const PixelBuffer& mask, TArrayOfArrayOfTPoint& chains);
bool TraceMaskOutlines(const ByteMask& mask, TArrayOfArrayOfTPoint& chains);

// The distance from P to the nearest point of the segment A-B, that point
// rounded to whole pixels.
double PointToSegmentDistance(QPoint P, QPoint A, QPoint B);

// Drops the points of chain q[0..n] that lie closer than s to the segment
// that skips them. Chains of up to 2 points and s = 0 stay unchanged. When
// the last run reaches the end of the chain, the last point is written twice;
// readers of the result files count that repeated point.
TArrayOfTPoint SimplifyPolyline(const TArrayOfTPoint& q, int n, float s);

// The even-odd rule over the closed polygon.
bool PointInPolygon(QPoint P, const TArrayOfTPoint& poly);
