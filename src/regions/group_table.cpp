#include "regions/group_table.h"

#include <utility>

namespace {

bool HasColumn(const TColor_group_Array& table, int lo, int hi, int col) {
  if (col < 0) return false;
  for (int r = lo; r <= hi; ++r)
    if (static_cast<int>(table[r].size()) <= col) return false;
  return true;
}

// One partition step around the middle row's value; returns the ends (j, i)
// of the two parts left to sort.
std::pair<int, int> Partition(TColor_group_Array& table, int lo, int hi, int col) {
  const int32_t pivot = table[lo + (hi - lo) / 2][col];
  int i = lo;
  int j = hi;
  while (i <= j) {
    while (table[i][col] < pivot) ++i;
    while (pivot < table[j][col]) --j;
    if (i <= j) {
      std::swap(table[i], table[j]);
      ++i;
      --j;
    }
  }
  return {j, i};
}

// The two parts never overlap, so the order in which they are sorted does not
// change the result: the smaller one recurses and the larger one loops, which
// keeps the depth of the recursion logarithmic whatever the data.
void QuickSort(TColor_group_Array& table, int lo, int hi, int col) {
  while (lo < hi) {
    const auto [j, i] = Partition(table, lo, hi, col);
    if (j - lo < hi - i) {
      if (lo < j) QuickSort(table, lo, j, col);
      lo = i;
    } else {
      if (i < hi) QuickSort(table, i, hi, col);
      hi = j;
    }
  }
}

}  // namespace

void SortRowsByColumn(TColor_group_Array& table, int lo, int hi, int col) {
  const int rows = static_cast<int>(table.size());
  if (rows < 2 || lo < 0 || hi > rows - 1 || lo >= hi) return;
  if (!HasColumn(table, lo, hi, col)) return;
  QuickSort(table, lo, hi, col);
}
