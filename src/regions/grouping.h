#pragma once

#include <cstdint>
#include <vector>

#include "imaging/pixel_buffer.h"
#include "regions/colour_range.h"
#include "regions/group_table.h"

// Grouping of the in-range pixels of a buffer. Every method scans the rows
// y = 1 .. H-2 from the top and in each row the columns x = 1 .. W-2 from the
// left: the outermost row and column on every side are never examined, so a
// buffer smaller than 3 x 3 gives no groups. Coordinates are buffer pixels.

// The columns of the centroid tables.
enum CentroidColumn { kCentroidX = 0, kCentroidY, kCentroidCount, kCentroidWeight, kCentroidColumns };
// The columns of the square-merge table.
enum SquareColumn {
  kSquareX = 0, kSquareY, kSquareCount, kSquareWeight, kSquareR, kSquareG, kSquareB,
  kSquareLeft, kSquareTop, kSquareRight, kSquareBottom, kSquareColumns
};

// Joins each in-range pixel to the first group, in creation order, whose
// centre (sum div n) is nearer than the join radius W div D (strictly), or
// starts a new group. Rows [x, y, n, x + y] in creation order, x and y the
// rounded mean position. A divisor below 1 is taken as 1. The sums are 64-bit,
// so large groups at large coordinates do not overflow.
TColor_group_Array CentroidGrouping(const PixelBuffer& buffer, const ColorRange& range, int D);

// The same groups with the weight wx * x + wy * y; rows with fewer than A
// pixels are dropped and the rest sorted on the weight (SortRowsByColumn).
TColor_group_Array WeightedCentroidGrouping(const PixelBuffer& buffer, const ColorRange& range, int D,
                                            int wx, int wy, int A);

// One group of the square merge while the pixels are scanned: 64-bit sums
// and a box [left, right) x [top, bottom).
struct SquareGroup {
  int64_t sumX = 0, sumY = 0, sumR = 0, sumG = 0, sumB = 0, n = 0;
  int left = 0, top = 0, right = 0, bottom = 0;

  bool Contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
  bool operator==(const SquareGroup&) const = default;
};

// The scan of the square merge: each in-range pixel p joins the first group,
// in creation order, whose box contains it, and the box grows to hold p's
// square of half-size d; a pixel that no box contains starts a group with
// the box (x - d, y - d, x + d, y + d). Groups in creation order. The boxes
// are indexed by a grid of cells, so a pixel tests only the boxes near it.
std::vector<SquareGroup> SquareMergeScan(const PixelBuffer& buffer, const ColorRange& range, int d);

// The square merge: SquareMergeScan with the half-size d, then overlapping
// boxes folded together in the order of the groups (with d = 1 the square
// of a pixel holds no later pixel, so every pixel starts a group and the
// fold does the joining), rows with fewer than A pixels dropped, every value rounded
// and the rows sorted on the weight cx * wx + cy * wy. 11 columns (SquareColumn).
TColor_group_Array SquareMergeGrouping(const PixelBuffer& buffer, const ColorRange& range, int d, int wx,
                                       int wy, int A);
