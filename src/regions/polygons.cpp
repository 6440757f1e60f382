#include "regions/polygons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/numbers.h"

namespace {

constexpr RGBTriple kWhite{255, 255, 255};

// The clockwise neighbours from the upper left, y downward.
constexpr int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// For every x of a row of |width| bytes: 1 when |marks| holds a 1 in the
// window x - before .. x + after (cut to the row).
void WindowAny(const uint8_t* marks, int width, int before, int after, uint8_t* out) {
  int count = 0;
  for (int x = 0; x < std::min(after, width); ++x) count += marks[x];
  for (int x = 0; x < width; ++x) {
    if (x + after < width) count += marks[x + after];
    if (x - before - 1 >= 0) count -= marks[x - before - 1];
    out[x] = count > 0;
  }
}

}  // namespace

std::vector<uint8_t> DilationCentres(const PixelBuffer& source, const ColorRange& range, int d) {
  const int W = source.width(), H = source.height();
  std::vector<uint8_t> centres(size_t(W) * H, 0);
  if (d < 1) return centres;
  for (int y = 0; y + 1 < H; ++y) {
    const RGBTriple* row = Row(source, y);
    uint8_t* mark = centres.data() + size_t(y) * W;
    int x = 0;
    while (x < W - 1) {
      if (!InRange(range, row[x])) {
        ++x;
        continue;
      }
      mark[x] = 1;
      x += d;
      if (x > W - 1) break;
      if (InRange(range, row[x])) continue;
      // The run ended within the step: a square at its right end. The start
      // of the run lies at x - d, so the search always finds a pixel.
      for (int k = x; k >= x - d; --k) {
        if (InRange(range, row[k])) {
          mark[k] = 1;
          break;
        }
      }
    }
  }
  return centres;
}

// A square around (cx, cy) covers a pixel (px, py) when
// cx - d <= px <= cx + d - 1 and cy - d <= py <= cy + d - 1, that is when a
// centre lies in the window px - d + 1 .. px + d of its row and the window
// py - d + 1 .. py + d of its column: a horizontal and a vertical running
// count.
PixelBuffer DilateInRangePixels(const PixelBuffer& source, const ColorRange& range, int d) {
  const int W = source.width(), H = source.height();
  PixelBuffer mask = NewPixelBuffer(W, H);
  for (int y = 0; y < H; ++y) std::memset(Row(mask, y), 0, size_t(W) * sizeof(RGBTriple));
  if (d < 1 || W == 0 || H == 0) return mask;
  const std::vector<uint8_t> centres = DilationCentres(source, range, d);
  std::vector<uint8_t> across(size_t(W) * H);
  for (int y = 0; y < H; ++y) WindowAny(centres.data() + size_t(y) * W, W, d - 1, d, across.data() + size_t(y) * W);
  std::vector<int> count(W, 0);
  const auto addRow = [&](int y, int sign) {
    const uint8_t* r = across.data() + size_t(y) * W;
    for (int x = 0; x < W; ++x) count[x] += sign * r[x];
  };
  for (int y = 0; y < std::min(d, H); ++y) addRow(y, 1);
  for (int py = 0; py < H; ++py) {
    if (py + d < H) addRow(py + d, 1);
    if (py - d >= 0) addRow(py - d, -1);
    RGBTriple* out = Row(mask, py);
    for (int x = 0; x < W; ++x)
      if (count[x] > 0) out[x] = kWhite;
  }
  return mask;
}

TArrayOfTPoint MaskBoundaryPixels(const PixelBuffer& mask) {
  const int W = mask.width(), H = mask.height();
  TArrayOfTPoint points;
  for (int y = 1; y + 1 < H; ++y) {
    const RGBTriple* up = Row(mask, y - 1);
    const RGBTriple* row = Row(mask, y);
    const RGBTriple* down = Row(mask, y + 1);
    for (int x = 0; x < W; ++x) {
      if (row[x].blue != 255) continue;
      const bool left = x == 0 || row[x - 1].blue == 255;
      const bool right = x == W - 1 || row[x + 1].blue == 255;
      if (!(left && right && up[x].blue == 255 && down[x].blue == 255)) points.append(QPoint(x, y));
    }
  }
  return points;
}

// The grid holds for every pixel the index of the point standing there (or
// -1); a point at an index up to the current position is chained already.
TArrayOfArrayOfTPoint ChainBoundaryPixels(TArrayOfTPoint L) {
  TArrayOfArrayOfTPoint chains;
  if (L.isEmpty()) return chains;
  int left = L[0].x(), top = L[0].y(), right = left, bottom = top;
  for (const QPoint& p : L) {
    left = std::min(left, p.x()), right = std::max(right, p.x());
    top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
  }
  const int64_t gw = int64_t(right) - left + 1, gh = int64_t(bottom) - top + 1;
  std::vector<int32_t> grid(size_t(gw * gh), -1);
  const auto cell = [&](int64_t x, int64_t y) -> int32_t* {
    if (x < left || x > right || y < top || y > bottom) return nullptr;
    return &grid[size_t((y - top) * gw + (x - left))];
  };
  const int n = L.size();
  for (int i = 0; i < n; ++i) *cell(L[i].x(), L[i].y()) = i;
  std::vector<int> ends;
  int e = 0;
  for (int pos = 0; pos < n - 1; ++pos) {
    bool matched = false;
    for (int tries = 0; tries < 8 && !matched; ++tries) {
      const int32_t* at = cell(int64_t(L[pos].x()) + kDx[e], int64_t(L[pos].y()) + kDy[e]);
      if (at && *at > pos) {
        const int found = *at;
        std::swap(L[found], L[pos + 1]);
        *cell(L[found].x(), L[found].y()) = found;
        *cell(L[pos + 1].x(), L[pos + 1].y()) = pos + 1;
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
  int first = 0;
  for (int end : ends) {
    chains.append(L.mid(first, end - first + 1));
    first = end + 1;
  }
  return chains;
}

bool TraceMaskOutlines(const PixelBuffer& mask, TArrayOfArrayOfTPoint& chains) {
  TArrayOfTPoint boundary = MaskBoundaryPixels(mask);
  chains.clear();
  if (boundary.size() < 3) return false;
  chains = ChainBoundaryPixels(std::move(boundary));
  return true;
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
