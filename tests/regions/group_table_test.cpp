/*
 * Tests SortRowsByColumn, which reorders rows lo..hi of a TColor_group_Array by the value in one
 * column. Tables of [key, id] rows show where each starting row ended up. The cases fix the
 * quicksort's order for equal keys. They also check that random tables end ascending with whole
 * rows moved, that rows outside lo..hi stay put, and that bad bounds, bad columns or a short row
 * leave the table untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "regions/group_table.h"

namespace {

// Rows of [key, id]: the id tells where each row ended up.
TColor_group_Array KeyedRows(const std::vector<int>& keys) {
  TColor_group_Array table;
  // Row id is the row's starting index, so after sorting the ids read off each row's final
  // position.
  for (int id = 0; id < static_cast<int>(keys.size()); ++id) table.push_back({keys[id], id});
  return table;
}

std::vector<int> Ids(const TColor_group_Array& table) {
  std::vector<int> ids;
  for (const auto& row : table) ids.push_back(row[1]);
  return ids;
}

// Equal keys end where the quicksort puts them, not in their first order; the
// expected orders are worked through by hand.
struct EqualKeyCase {
  std::string name;
  std::vector<int> keys;
  std::vector<int> ids;
};

TEST(SortRowsByColumn, EqualKeysEndInTheQuicksortsOrder) {
  // The pair case swaps two equal keys, so the sort is not stable. These id orders are the exact
  // result the quicksort must keep.
  const EqualKeyCase cases[] = {
      {"pair", {5, 5}, {1, 0}},
      {"three equal reverse", {1, 1, 1}, {2, 1, 0}},
      {"equal tail swapped", {3, 1, 3, 2}, {1, 3, 2, 0}},
      {"sorted stays", {1, 2, 3, 4}, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    TColor_group_Array table = KeyedRows(c.keys);
    SortRowsByColumn(table, 0, static_cast<int>(table.size()) - 1, 0);
    EXPECT_EQ(Ids(table), c.ids) << c.name;
  }
}

TEST(SortRowsByColumn, SortsRandomTablesAscendingMovingWholeRows) {
  std::mt19937 random(7);
  for (int size : {2, 3, 10, 1000}) {
    TColor_group_Array table;
    for (int r = 0; r < size; ++r) {
      // Keys run from -10 to 9 with many repeats. Columns 1 and 3 are derived from column 2, so
      // any row split apart by the sort fails the checks below.
      const int key = static_cast<int>(random() % 20) - 10;
      table.push_back({r, 3 * key, key, -key});
    }
    SortRowsByColumn(table, 0, size - 1, 2);
    for (int r = 0; r < size; ++r) {
      EXPECT_EQ(table[r][1], 3 * table[r][2]);
      EXPECT_EQ(table[r][3], -table[r][2]);
      if (r > 0) {
        EXPECT_LE(table[r - 1][2], table[r][2]);
      }
    }
    std::vector<int> ids;
    for (const auto& row : table) ids.push_back(row[0]);
    // Sorting the ids and comparing them with 0..size-1 proves no row was lost or duplicated.
    std::sort(ids.begin(), ids.end());
    for (int r = 0; r < size; ++r) EXPECT_EQ(ids[r], r);
  }
}

TEST(SortRowsByColumn, SortsOnlyTheGivenRows) {
  TColor_group_Array table = KeyedRows({9, 4, 3, 2, 0});
  // Only rows 1..3 (keys 4, 3, 2) are reordered; rows 0 and 4 keep ids 0 and 4.
  SortRowsByColumn(table, 1, 3, 0);
  EXPECT_EQ(Ids(table), (std::vector<int>{0, 3, 2, 1, 4}));
}

TEST(SortRowsByColumn, LeavesTheTableAloneForBadArguments) {
  struct Case {
    std::string name;
    TColor_group_Array table;
    int lo, hi, col;
  };
  // Every case must leave the table exactly as given. In the last case the row {2} has no column
  // 1, so the whole call is refused rather than partly sorting.
  const Case cases[] = {
      {"one row", KeyedRows({2}), 0, 0, 0},
      {"lo below 0", KeyedRows({3, 2, 1}), -1, 2, 0},
      {"hi past the end", KeyedRows({3, 2, 1}), 0, 3, 0},
      {"lo equals hi", KeyedRows({3, 2, 1}), 1, 1, 0},
      {"lo above hi", KeyedRows({3, 2, 1}), 2, 0, 0},
      {"column past the row", KeyedRows({3, 2, 1}), 0, 2, 2},
      {"negative column", KeyedRows({3, 2, 1}), 0, 2, -1},
      {"a short row", {{3, 0}, {2}, {1, 2}}, 0, 2, 1},
  };
  for (const auto& c : cases) {
    TColor_group_Array table = c.table;
    SortRowsByColumn(table, c.lo, c.hi, c.col);
    EXPECT_EQ(table, c.table) << c.name;
  }
}

}  // namespace
