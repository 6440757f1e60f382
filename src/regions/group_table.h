#pragma once

#include <cstdint>
#include <vector>

// A group table: one row per group, each row a list of 32-bit integers. The
// method that builds a table fixes its row width (4 columns for the centroid
// methods, 11 for the square merge, 15 for polygons).
using TColor_group_Row = std::vector<int32_t>;
using TColor_group_Array = std::vector<TColor_group_Row>;

// Sorts rows lo..hi of the table ascending by the value in column col; rows
// move as wholes. The sort is a quicksort with the middle row's value as the
// pivot; it is not stable, and rows with equal keys end in the order this very
// procedure gives them, which callers and result files rely on.
// Nothing happens for a table of fewer than two rows, for lo < 0, hi beyond
// the last row, lo >= hi, or a column that a row in lo..hi does not have.
void SortRowsByColumn(TColor_group_Array& table, int lo, int hi, int col);
