#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"
#include "regions/colour_range.h"
#include "regions/group_table.h"
#include "regions/polygon_files.h"
#include "regions/polygons.h"

// The columns of the polygon group table, one row of 15 per polygon.
enum PolygonColumn {
  kPolyOrg = 0, kPolyCentX, kPolyCentY, kPolyWeightX, kPolyWeightY, kPolyWeightSum, kPolyArea,
  kPolyR, kPolyG, kPolyB, kPolyL, kPolyX0, kPolyY0, kPolyX1, kPolyY1, kPolyColumns
};

// The values of the grouping window that the polygon grouping reads.
struct PolygonSettings {
  ColorRange range{150, 255, 150, 255, 150, 255};
  int distance = 12;         // half-size of the dilation squares
  float allowableShift = 2;  // "Simplify Polygon"
  float areaThreshold = 22;  // a region keeps more in-range pixels than this
  float xWeight = 4;
  float yWeight = 1;
};

// The regions of one run: the polygons in output order and their rows.
struct PolygonGroups {
  bool traced = false;  // at least 3 boundary pixels in the mask
  TArrayOfArrayOfTPoint polygons;
  TColor_group_Array table;
};

// The row of one polygon before filtering: the in-range pixels inside it
// (the black fill around the cut-out is not counted, even when the range
// holds black), their centre offset by the box corner, the weights and box.
TColor_group_Row PolygonRow(const PixelBuffer& source, const TArrayOfTPoint& polygon, const PolygonSettings& s,
                            int index);

// Dilates, traces and simplifies, measures every polygon, drops the rows of
// at most areaThreshold pixels and orders the rest by "Weight_SUM"; column 0
// holds each row's place in the filtered list.
PolygonGroups GroupPolygons(const PixelBuffer& source, const PolygonSettings& s);

// "[Group:%d, num of point:%d] " of group k.
QString GroupHeadLine(int k, const TArrayOfTPoint& polygon);
// "#:%d, cent:[%d,%d] weight:%d, Area:%d avg_RGB[%d,%d,%d]" of group k.
QString GroupFigureLine(int k, const TColor_group_Row& row);

// The polygon grouping as the window and snipview-cli run it: groups the
// source, writes the result file, its JSON copy and the region images when
// |names| is given (nothing is written when no region remains), logs two
// lines per group and "testing time:<ms>mS". |polygons| always takes the
// run's polygons, |table| only when an outline was traced. Throws
// SnipviewError "Failed to create directory" when the output folder cannot be
// made, or with the reason when a file cannot be written; nothing is logged
// or replaced then, and the old files stay as they were.
PolygonGroups PolygonGrouping(ResultLog& log, const PixelBuffer& source, const PolygonSettings& s,
                              const std::optional<PolygonOutputNames>& names, TArrayOfArrayOfTPoint& polygons,
                              TColor_group_Array& table);

// The readout of a polygon that holds a point.
struct RegionReadout {
  int group = -1;
  QString hint;    // lines separated by CR LF
  QString status;  // one line
};
// The readouts of every polygon that holds the point, in polygon order.
std::vector<RegionReadout> ReadRegionsAt(QPoint p, const TArrayOfArrayOfTPoint& polygons,
                                         const TColor_group_Array& table);
