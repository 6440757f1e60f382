#include "regions/polygons.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/numbers.h"
#include "imaging/row_kernel.h"

namespace {

// The clockwise neighbours from the upper left, y downward.
constexpr int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// 1 for each pixel of a row that lies in |range|, 0 elsewhere.
SNIPVIEW_ROW_KERNEL
void InRangeRow(const uint8_t* __restrict bgr, int width, const ByteRangeTest& range, uint8_t* __restrict out) {
  const ByteRangeTest test = range;
  for (int x = 0; x < width; ++x) out[x] = test(bgr + 3 * x);
}

// The columns of the squares placed in one row, in increasing order (a run
// of one pixel gives its column twice), from the row's in-range bytes. The
// pixels out of range are skipped with memchr; the last column is never
// examined.
void RowCentres(const uint8_t* inRange, int width, int d, std::vector<int>& columns) {
  columns.clear();
  int x = 0;
  while (x < width - 1) {
    if (!inRange[x]) {
      const void* next = std::memchr(inRange + x, 1, size_t(width - 1 - x));
      if (!next) return;
      x = int(static_cast<const uint8_t*>(next) - inRange);
    }
    columns.push_back(x);
    x += d;
    if (x > width - 1) return;
    if (inRange[x]) continue;
    // The run ended within the step: a square at its right end. The square
    // placed at x - d stands on an in-range pixel, so the search stops there
    // at the latest.
    int k = x;
    while (!inRange[k]) --k;
    columns.push_back(k);
  }
}

// Calls |row|(y, columns) for every row that has squares.
template <typename RowSink>
void ForEachCentreRow(const PixelBuffer& source, const ColorRange& range, int d, RowSink row) {
  const int W = source.width(), H = source.height();
  if (d < 1 || SelectsNothing(range)) return;
  const ByteRangeTest test(range);
  std::vector<uint8_t> inRange(size_t(std::max(W, 0)));
  std::vector<int> columns;
  for (int y = 0; y + 1 < H; ++y) {
    InRangeRow(source.constScanLine(y), W, test, inRange.data());
    RowCentres(inRange.data(), W, d, columns);
    if (!columns.empty()) row(y, columns);
  }
}

// The columns first .. last that a row of squares covers.
struct Span {
  int first;
  int last;
};

// The spans of every row's squares (x - d .. x + d - 1, cut to the row),
// overlapping ones merged: row y's spans are spans[rowStart[y] ..
// rowStart[y + 1] - 1].
struct RowSpans {
  std::vector<Span> spans;
  std::vector<size_t> rowStart;
};

RowSpans CoveredSpans(const PixelBuffer& source, const ColorRange& range, int d) {
  const int W = source.width(), H = source.height();
  RowSpans covered;
  covered.rowStart.assign(size_t(H) + 1, 0);
  int filledRows = 0;
  ForEachCentreRow(source, range, d, [&](int y, const std::vector<int>& columns) {
    for (; filledRows <= y; ++filledRows) covered.rowStart[size_t(filledRows)] = covered.spans.size();
    Span open{std::max(0, columns[0] - d), std::min(W - 1, columns[0] + d - 1)};
    for (const int x : columns) {
      const Span next{std::max(0, x - d), std::min(W - 1, x + d - 1)};
      if (next.first > open.last + 1) {
        covered.spans.push_back(open);
        open = next;
      } else {
        open.last = std::max(open.last, next.last);
      }
    }
    covered.spans.push_back(open);
  });
  for (; filledRows <= H; ++filledRows) covered.rowStart[size_t(filledRows)] = covered.spans.size();
  return covered;
}

// The three bytes of every pixel: white where a square covers it, black
// elsewhere.
SNIPVIEW_ROW_KERNEL
void PaintCoveredRow(const int32_t* __restrict count, int width, uint8_t* __restrict bgr) {
  for (int x = 0; x < width; ++x) {
    const uint8_t value = count[x] > 0 ? 255 : 0;
    bgr[3 * x] = bgr[3 * x + 1] = bgr[3 * x + 2] = value;
  }
}

// One byte for every pixel: 1 where a square covers it, 0 elsewhere.
SNIPVIEW_ROW_KERNEL
void MarkCoveredRow(const int32_t* __restrict count, int width, uint8_t* __restrict bytes) {
  for (int x = 0; x < width; ++x) bytes[x] = count[x] > 0;
}

// A square around (cx, cy) covers a pixel (px, py) when
// cx - d <= px <= cx + d - 1 and cy - d <= py <= cy + d - 1: when the spans
// of one of the rows py - d + 1 .. py + d hold px. Walking down the picture,
// |count| holds for every column how many rows of that window cover it; a
// row's spans enter it once and leave it once, so the cost follows the
// covered area and not d. Calls |row|(py, count) for every row of the mask,
// with a null count where no square reaches the row.
template <typename RowSink>
void ForEachMaskRow(const PixelBuffer& source, const ColorRange& range, int d, RowSink row) {
  const int W = source.width(), H = source.height();
  const RowSpans covered = CoveredSpans(source, range, d);
  std::vector<int32_t> count(size_t(W), 0);
  int rowsInWindow = 0;
  const auto addRow = [&](int y, int32_t sign) {
    if (y < 0 || y >= H) return;
    const size_t first = covered.rowStart[size_t(y)], end = covered.rowStart[size_t(y) + 1];
    if (first == end) return;
    rowsInWindow += sign;
    for (size_t i = first; i < end; ++i) {
      const int from = covered.spans[i].first, to = covered.spans[i].last + 1;
      int32_t* columns = count.data();
      for (int x = from; x < to; ++x) columns[x] += sign;
    }
  };
  for (int y = 0; y < std::min(d, H); ++y) addRow(y, 1);
  for (int py = 0; py < H; ++py) {
    addRow(py + d, 1);
    addRow(py - d, -1);
    row(py, rowsInWindow == 0 ? nullptr : count.data());
  }
}

// 1 where the row is white and one of its four neighbours inside the mask is
// not; |up| and |down| are the rows above and below.
SNIPVIEW_ROW_KERNEL
void BoundaryRow(const uint8_t* __restrict up, const uint8_t* __restrict row, const uint8_t* __restrict down, int width,
                 uint8_t* __restrict out) {
  const auto boundary = [](uint8_t self, uint8_t neighbours) { return uint8_t(self & ~neighbours & 1); };
  if (width == 1) {
    out[0] = boundary(row[0], up[0] & down[0]);
    return;
  }
  out[0] = boundary(row[0], up[0] & down[0] & row[1]);
  for (int x = 1; x + 1 < width; ++x) out[x] = boundary(row[x], up[x] & down[x] & row[x - 1] & row[x + 1]);
  out[width - 1] = boundary(row[width - 1], up[width - 1] & down[width - 1] & row[width - 2]);
}

// Appends (x, y) for every byte of |flags| that is not 0, eight bytes at a
// time; |flags| is padded with zeros to a multiple of eight.
void AppendFlagged(const uint8_t* flags, int width, int y, TArrayOfTPoint& points) {
  for (int x = 0; x < width; x += 8) {
    uint64_t word;
    std::memcpy(&word, flags + x, 8);
    for (; word != 0; word &= word - 1) points.append(QPoint(x + std::countr_zero(word) / 8, y));
  }
}

// Where the points stand: a bit for every pixel of their bounding box, row
// after row, and for every 64-bit word the number of bits set before it, so
// that a pixel's rank among the occupied pixels is one popcount away.
class OccupiedPixels {
 public:
  explicit OccupiedPixels(const TArrayOfTPoint& points) {
    left_ = right_ = points[0].x(), top_ = bottom_ = points[0].y();
    for (const QPoint& p : points) {
      left_ = std::min<int64_t>(left_, p.x()), right_ = std::max<int64_t>(right_, p.x());
      top_ = std::min<int64_t>(top_, p.y()), bottom_ = std::max<int64_t>(bottom_, p.y());
    }
    width_ = right_ - left_ + 1;
    bits_.assign(size_t((width_ * (bottom_ - top_ + 1) + 63) / 64), 0);
    for (const QPoint& p : points) {
      const int64_t cell = Cell(p.x(), p.y());
      bits_[size_t(cell / 64)] |= uint64_t(1) << (cell % 64);
    }
    before_.resize(bits_.size());
    int32_t sum = 0;
    for (size_t w = 0; w < bits_.size(); ++w) {
      before_[w] = sum;
      sum += std::popcount(bits_[w]);
    }
  }

  // The rank of the occupied pixel (x, y), or -1 when no point stands there.
  int32_t RankAt(int64_t x, int64_t y) const {
    if (x < left_ || x > right_ || y < top_ || y > bottom_) return -1;
    const int64_t cell = Cell(x, y);
    const uint64_t word = bits_[size_t(cell / 64)], bit = uint64_t(1) << (cell % 64);
    if (!(word & bit)) return -1;
    return before_[size_t(cell / 64)] + std::popcount(word & (bit - 1));
  }

 private:
  int64_t Cell(int64_t x, int64_t y) const { return (y - top_) * width_ + (x - left_); }

  int64_t left_, top_, right_, bottom_, width_;
  std::vector<uint64_t> bits_;
  std::vector<int32_t> before_;
};

// Chains the boundary pixels of a mask: false, with no chains, for fewer
// than 3.
bool TraceBoundary(TArrayOfTPoint boundary, TArrayOfArrayOfTPoint& chains) {
  chains.clear();
  if (boundary.size() < 3) return false;
  chains = ChainBoundaryPixels(std::move(boundary));
  return true;
}

}  // namespace

std::vector<uint8_t> DilationCentres(const PixelBuffer& source, const ColorRange& range, int d) {
  const int W = source.width(), H = source.height();
  std::vector<uint8_t> centres(size_t(W) * H, 0);
  ForEachCentreRow(source, range, d, [&](int y, const std::vector<int>& columns) {
    for (const int x : columns) centres[size_t(y) * W + x] = 1;
  });
  return centres;
}

PixelBuffer DilateInRangePixels(const PixelBuffer& source, const ColorRange& range, int d) {
  const int W = source.width();
  PixelBuffer mask = NewPixelBuffer(W, source.height());
  ForEachMaskRow(source, range, d, [&](int py, const int32_t* count) {
    if (count) {
      PaintCoveredRow(count, W, mask.scanLine(py));
    } else {
      std::memset(mask.scanLine(py), 0, size_t(W) * sizeof(RGBTriple));
    }
  });
  return mask;
}

ByteMask DilatedInRangeMask(const PixelBuffer& source, const ColorRange& range, int d) {
  ByteMask mask{source.width(), source.height(), std::vector<uint8_t>(size_t(source.width()) * source.height())};
  ForEachMaskRow(source, range, d, [&](int py, const int32_t* count) {
    uint8_t* bytes = mask.bytes.data() + size_t(py) * mask.width;
    if (count) {
      MarkCoveredRow(count, mask.width, bytes);
    } else {
      std::memset(bytes, 0, size_t(mask.width));
    }
  });
  return mask;
}

ByteMask WhiteBytes(const PixelBuffer& mask) {
  const int W = mask.width(), H = mask.height();
  ByteMask bytes{W, H, std::vector<uint8_t>(size_t(W) * H)};
  for (int y = 0; y < H; ++y) {
    const RGBTriple* row = Row(mask, y);
    uint8_t* out = bytes.bytes.data() + size_t(y) * W;
    for (int x = 0; x < W; ++x) out[x] = row[x].blue == 255;
  }
  return bytes;
}

TArrayOfTPoint MaskBoundaryPixels(const ByteMask& mask) {
  const int W = mask.width, H = mask.height;
  TArrayOfTPoint points;
  std::vector<uint8_t> flags(size_t(W + 7) / 8 * 8, 0);
  for (int y = 1; y + 1 < H; ++y) {
    const uint8_t* row = mask.bytes.data() + size_t(y) * W;
    BoundaryRow(row - W, row, row + W, W, flags.data());
    AppendFlagged(flags.data(), W, y, points);
  }
  return points;
}

TArrayOfTPoint MaskBoundaryPixels(const PixelBuffer& mask) { return MaskBoundaryPixels(WhiteBytes(mask)); }

// Each point is known by its rank among the occupied pixels; |position|
// tells where the point of a rank stands in the list now, and a point at a
// position up to the current one is chained already. A point and its rank
// are kept side by side, as one swap moves both. Built for processors with
// and without a popcount instruction.
SNIPVIEW_POPCOUNT_KERNEL
TArrayOfArrayOfTPoint ChainBoundaryPixels(TArrayOfTPoint L) {
  TArrayOfArrayOfTPoint chains;
  if (L.isEmpty()) return chains;
  const OccupiedPixels occupied(L);
  const int n = L.size();
  struct RankedPoint {
    QPoint point;
    int32_t rank;
  };
  std::vector<RankedPoint> list(static_cast<size_t>(n));
  std::vector<int32_t> position(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    list[size_t(i)] = {L[i], occupied.RankAt(L[i].x(), L[i].y())};
    position[size_t(list[size_t(i)].rank)] = i;
  }
  std::vector<int> ends;
  int e = 0;
  for (int pos = 0; pos < n - 1; ++pos) {
    bool matched = false;
    const QPoint at = list[size_t(pos)].point;
    for (int tries = 0; tries < 8 && !matched; ++tries) {
      const int32_t rank = occupied.RankAt(int64_t(at.x()) + kDx[e], int64_t(at.y()) + kDy[e]);
      if (rank >= 0 && position[size_t(rank)] > pos) {
        const int found = position[size_t(rank)];
        std::swap(list[size_t(found)], list[size_t(pos + 1)]);
        position[size_t(list[size_t(found)].rank)] = found;
        position[size_t(list[size_t(pos + 1)].rank)] = pos + 1;
        e = (e + 5) % 8;
        matched = true;
      } else {
        e = (e + 1) % 8;
      }
    }
    if (!matched) {
      ends.push_back(pos);
      e = 0;
    }
  }
  ends.push_back(n - 1);
  chains.reserve(qsizetype(ends.size()));
  int first = 0;
  for (int end : ends) {
    TArrayOfTPoint chain(end - first + 1);
    for (int i = first; i <= end; ++i) chain[i - first] = list[size_t(i)].point;
    chains.append(std::move(chain));
    first = end + 1;
  }
  return chains;
}

bool TraceMaskOutlines(const ByteMask& mask, TArrayOfArrayOfTPoint& chains) {
  return TraceBoundary(MaskBoundaryPixels(mask), chains);
}

bool TraceMaskOutlines(const PixelBuffer& mask, TArrayOfArrayOfTPoint& chains) {
  return TraceBoundary(MaskBoundaryPixels(mask), chains);
}

double PointToSegmentDistance(QPoint P, QPoint A, QPoint B) {
  const int64_t bx = int64_t(B.x()) - A.x(), by = int64_t(B.y()) - A.y();
  const int64_t L2 = bx * bx + by * by;
  QPoint nearest = A;
  if (L2 != 0) {
    const double t = double((int64_t(P.x()) - A.x()) * bx + (int64_t(P.y()) - A.y()) * by) / double(L2);
    if (t > 1) {
      nearest = B;
    } else if (t >= 0) {
      nearest = QPoint(int(Round(A.x() + t * bx)), int(Round(A.y() + t * by)));
    }
  }
  const double dx = double(P.x()) - nearest.x(), dy = double(P.y()) - nearest.y();
  return std::sqrt(dx * dx + dy * dy);
}

TArrayOfTPoint SimplifyPolyline(const TArrayOfTPoint& q, int n, float s) {
  if (n + 1 <= 2 || s == 0) return q.mid(0, n + 1);
  TArrayOfTPoint out{q[0]};
  int i = 0;
  while (i < n - 1) {
    int end = i + 2, mid = i + 1;
    while (s > PointToSegmentDistance(q[mid], q[i], q[end])) {
      if (++end > n) break;
      mid = (i + end) / 2;
    }
    i = end - 1;
    out.append(q[i]);
  }
  out.append(q[n]);
  return out;
}

bool PointInPolygon(QPoint P, const TArrayOfTPoint& poly) {
  bool inside = false;
  const int m = poly.size();
  for (int k = 0, j = m - 1; k < m; j = k++) {
    const QPoint a = poly[k], b = poly[j];
    if ((P.y() < a.y()) != (P.y() < b.y()) &&
        P.x() < double(b.x() - a.x()) * (P.y() - a.y()) / double(b.y() - a.y()) + a.x())
      inside = !inside;
  }
  return inside;
}
