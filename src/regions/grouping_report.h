#pragma once

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"
#include "regions/colour_range.h"
#include "regions/group_table.h"

// The grouping commands as the result log shows them. The main window and
// snipview-cli both call these, so the two print the same lines.

// The values of the grouping window.
struct GroupingSettings {
  ColorRange range{150, 255, 150, 255, 150, 255};
  int distance = 12;       // join-radius divisor, square half-size
  int xWeight = 4;
  int yWeight = 1;
  int areaThreshold = 22;  // smallest pixel count a group keeps
};

// The fixed range of the white tests.
constexpr ColorRange kWhiteRange{150, 255, 150, 255, 150, 255};

// "Color Range:" with the image's channel range, "Enlarge Color Range: +/-k",
// "Grouping Range:" with each channel's maximum +/- k; returns that range.
ColorRange LogSeedGroupingRange(ResultLog& log, const PixelBuffer& image, int k);

// The white tests: the number of groups, a header and one line per group.
// Unsorted: CentroidGrouping(range, D); sorted: WeightedCentroidGrouping with
// wx 10, wy 1, A 22. The commands use kWhiteRange and D = 12.
TColor_group_Array LogWhiteGrouping(ResultLog& log, const PixelBuffer& image, const ColorRange& range, int D,
                                    bool sorted);

// The old style: WeightedCentroidGrouping with the settings, one line per
// group and "Group cnt: N".
TColor_group_Array LogOldStyleGrouping(ResultLog& log, const PixelBuffer& image, const GroupingSettings& s);

// The square merge: SquareMergeGrouping with the settings, two lines per
// group and "Group cnt: N".
TColor_group_Array LogSquareMergeGrouping(ResultLog& log, const PixelBuffer& image, const GroupingSettings& s);

// "Calc_inspection_color": the range, the mean colour and the count and
// centre of the in-range pixels of the patch, or "No valided color" (false).
bool LogInspectionColour(ResultLog& log, const PixelBuffer& patch, const ColorRange& range);

// "Count Area by color Range": "cnt:%3d  [x: %3d,Y%3d]" of the patch.
void LogAreaCount(ResultLog& log, const PixelBuffer& patch, const ColorRange& range);

// The three lines "R: %3d ~ %3d", "G: ...", "B: ..." of a range.
void LogRangeLines(ResultLog& log, const ColorRange& range);
