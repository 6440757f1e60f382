#include "regions/grouping.h"

#include <algorithm>
#include <climits>

#include "base/numbers.h"

namespace {

// Calls visit(x, y, pixel) for every examined pixel in range, in scan order.
template <typename Visit>
void ScanInRange(const PixelBuffer& buffer, const ColorRange& range, Visit visit) {
  const int width = buffer.width();
  for (int y = 1; y < buffer.height() - 1; ++y) {
    const RGBTriple* row = Row(buffer, y);
    for (int x = 1; x < width - 1; ++x)
      if (InRange(range, row[x])) visit(x, y, row[x]);
  }
}

int32_t RoundInt(double value) { return static_cast<int32_t>(Round(value)); }

// ---------------------------------------------------------------- centroid

struct CentroidGroup {
  int64_t sumX, sumY, n, sumR, sumG, sumB;
  int64_t cx, cy;  // the current centre, sum div n
};

std::vector<CentroidGroup> CentroidScan(const PixelBuffer& buffer, const ColorRange& range, int D) {
  const int64_t r = buffer.width() / std::max(D, 1);
  std::vector<CentroidGroup> groups;
  ScanInRange(buffer, range, [&](int x, int y, const RGBTriple& p) {
    for (CentroidGroup& g : groups) {
      const int64_t dx = g.cx - x, dy = g.cy - y;
      // r > sqrt(dx² + dy²), exactly, in integers
      if (r * r <= dx * dx + dy * dy) continue;
      g.sumX += x, g.sumY += y, ++g.n;
      g.sumR += p.red, g.sumG += p.green, g.sumB += p.blue;
      g.cx = g.sumX / g.n, g.cy = g.sumY / g.n;
      return;
    }
    groups.push_back({x, y, 1, p.red, p.green, p.blue, x, y});
  });
  return groups;
}

TColor_group_Array CentroidRows(const std::vector<CentroidGroup>& groups, int wx, int wy) {
  TColor_group_Array table;
  table.reserve(groups.size());
  for (const CentroidGroup& g : groups) {
    const double n = static_cast<double>(g.n);
    const int32_t x = RoundInt(g.sumX / n), y = RoundInt(g.sumY / n);
    table.push_back({x, y, static_cast<int32_t>(g.n), wx * x + wy * y});
  }
  return table;
}

void DropSmallGroups(TColor_group_Array& table, int countColumn, int A) {
  std::erase_if(table, [&](const TColor_group_Row& row) { return row[countColumn] < A; });
}

// ---------------------------------------------------------------- square merge: scan

// The cells of a grid over the buffer, each listing the groups whose box
// reaches into it. Boxes only grow, so a group once listed stays listed.
class BoxGrid {
 public:
  BoxGrid(int width, int height)
      : width_(width), height_(height), columns_((width + kCell - 1) / kCell),
        cells_(static_cast<size_t>(columns_) * ((height + kCell - 1) / kCell)) {}

  // Lists |group| in the cells that |grown| reaches and |old| did not.
  void Add(int group, const SquareGroup* old, const SquareGroup& grown) {
    const Span now = SpanOf(grown);
    const Span before = old ? SpanOf(*old) : Span{};
    for (int cy = now.y0; cy <= now.y1; ++cy)
      for (int cx = now.x0; cx <= now.x1; ++cx)
        if (!before.Holds(cx, cy)) cells_[static_cast<size_t>(cy) * columns_ + cx].push_back(group);
  }

  // The first group, in creation order, whose box contains (x, y); -1 when none.
  int FirstContaining(const std::vector<SquareGroup>& groups, int x, int y) const {
    int first = INT_MAX;
    for (int g : cells_[static_cast<size_t>(y / kCell) * columns_ + x / kCell])
      if (g < first && groups[g].Contains(x, y)) first = g;
    return first == INT_MAX ? -1 : first;
  }

 private:
  static constexpr int kCell = 32;

  // An inclusive range of cells; empty when x0 > x1.
  struct Span {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool Holds(int cx, int cy) const { return x0 <= cx && cx <= x1 && y0 <= cy && cy <= y1; }
  };

  Span SpanOf(const SquareGroup& box) const {
    const int left = std::max(box.left, 0), right = std::min(box.right - 1, width_ - 1);
    const int top = std::max(box.top, 0), bottom = std::min(box.bottom - 1, height_ - 1);
    if (left > right || top > bottom) return {};
    return {left / kCell, top / kCell, right / kCell, bottom / kCell};
  }

  int width_, height_, columns_;
  std::vector<std::vector<int>> cells_;
};

void AddPixel(SquareGroup& g, int x, int y, const RGBTriple& p, int d) {
  g.left = std::min(g.left, x - d);
  g.top = std::min(g.top, y - d);
  g.right = std::max(g.right, x + d);
  g.bottom = std::max(g.bottom, y + d);
  g.sumX += x, g.sumY += y, ++g.n;
  g.sumR += p.red, g.sumG += p.green, g.sumB += p.blue;
}

bool SameBox(const SquareGroup& a, const SquareGroup& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// ---------------------------------------------------------------- square merge: merge

// A group as the merge sees it: real-valued centre, count and mean colour.
struct MergeRow {
  double cx, cy, n, weight, r, g, b;
  int left, top, right, bottom;
};

std::vector<MergeRow> MergeRows(const std::vector<SquareGroup>& groups, int wx, int wy) {
  std::vector<MergeRow> rows;
  rows.reserve(groups.size());
  for (const SquareGroup& g : groups) {
    const double n = static_cast<double>(g.n);
    const double cx = g.sumX / n, cy = g.sumY / n;
    rows.push_back({cx, cy, n, cx * wx + cy * wy, g.sumR / n, g.sumG / n, g.sumB / n, g.left, g.top,
                    g.right, g.bottom});
  }
  return rows;
}

// Boxes that only touch do not overlap.
bool Overlap(const MergeRow& a, const MergeRow& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Folds |from| into |into|: count-weighted centre and colour, summed count,
// the box holding both; the weight stays as it was.
void Fold(MergeRow& into, const MergeRow& from) {
  const double n = into.n + from.n;
  const auto mix = [&](double a, double b) { return (a * into.n + b * from.n) / n; };
  into.cx = mix(into.cx, from.cx);
  into.cy = mix(into.cy, from.cy);
  into.r = mix(into.r, from.r);
  into.g = mix(into.g, from.g);
  into.b = mix(into.b, from.b);
  into.n = n;
  into.left = std::min(into.left, from.left);
  into.top = std::min(into.top, from.top);
  into.right = std::max(into.right, from.right);
  into.bottom = std::max(into.bottom, from.bottom);
}

// Each row i takes in, one after the other, the later rows that overlap its
// box as it grows; a row that did not overlap the smaller box is not looked
// at again, and no row is compared with the rows before it.
//
// The rows come in the order of their first pixel, row by row, so their
// box tops never decrease, and folding keeps the top of the row that takes
// in. Once a later row starts at or below the bottom of row i, none after
// it can overlap row i either, and the box stops growing: the walk ends
// there. Folded rows are unlinked from a list of the rows still standing,
// so a fold costs nothing however many rows there are.
void MergeOverlapping(std::vector<MergeRow>& rows) {
  const size_t count = rows.size();
  std::vector<size_t> next(count);
  for (size_t k = 0; k < count; ++k) next[k] = k + 1;
  std::vector<bool> folded(count, false);
  for (size_t i = 0; i < count; i = next[i]) {
    size_t previous = i;
    for (size_t j = next[i]; j < count && rows[j].top < rows[i].bottom; j = next[j]) {
      if (!Overlap(rows[i], rows[j])) {
        previous = j;
        continue;
      }
      Fold(rows[i], rows[j]);
      folded[j] = true;
      next[previous] = next[j];
    }
  }
  size_t kept = 0;
  for (size_t k = 0; k < count; ++k)
    if (!folded[k]) rows[kept++] = rows[k];
  rows.resize(kept);
}

TColor_group_Array SquareRows(const std::vector<MergeRow>& rows, int A) {
  TColor_group_Array table;
  for (const MergeRow& m : rows) {
    if (m.n < A) continue;
    table.push_back({RoundInt(m.cx), RoundInt(m.cy), RoundInt(m.n), RoundInt(m.weight), RoundInt(m.r),
                     RoundInt(m.g), RoundInt(m.b), m.left, m.top, m.right, m.bottom});
  }
  return table;
}

void SortOnWeight(TColor_group_Array& table, int column) {
  SortRowsByColumn(table, 0, static_cast<int>(table.size()) - 1, column);
}

}  // namespace

TColor_group_Array CentroidGrouping(const PixelBuffer& buffer, const ColorRange& range, int D) {
  return CentroidRows(CentroidScan(buffer, range, D), 1, 1);
}

TColor_group_Array WeightedCentroidGrouping(const PixelBuffer& buffer, const ColorRange& range, int D,
                                            int wx, int wy, int A) {
  TColor_group_Array table = CentroidRows(CentroidScan(buffer, range, D), wx, wy);
  DropSmallGroups(table, kCentroidCount, A);
  SortOnWeight(table, kCentroidWeight);
  return table;
}

std::vector<SquareGroup> SquareMergeScan(const PixelBuffer& buffer, const ColorRange& range, int d) {
  std::vector<SquareGroup> groups;
  if (buffer.width() < 3 || buffer.height() < 3) return groups;
  BoxGrid grid(buffer.width(), buffer.height());
  ScanInRange(buffer, range, [&](int x, int y, const RGBTriple& p) {
    const int found = grid.FirstContaining(groups, x, y);
    if (found < 0) {
      groups.push_back({x, y, p.red, p.green, p.blue, 1, x - d, y - d, x + d, y + d});
      grid.Add(static_cast<int>(groups.size()) - 1, nullptr, groups.back());
      return;
    }
    const SquareGroup old = groups[found];
    AddPixel(groups[found], x, y, p, d);
    if (!SameBox(old, groups[found])) grid.Add(found, &old, groups[found]);
  });
  return groups;
}

TColor_group_Array SquareMergeGrouping(const PixelBuffer& buffer, const ColorRange& range, int d, int wx,
                                       int wy, int A) {
  std::vector<MergeRow> rows = MergeRows(SquareMergeScan(buffer, range, d), wx, wy);
  MergeOverlapping(rows);
  TColor_group_Array table = SquareRows(rows, A);
  SortOnWeight(table, kSquareWeight);
  return table;
}
