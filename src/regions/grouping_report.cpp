/*
 * Runs each grouping or colour command and writes its result to the log line by line; the grouping
 * functions also return their table so the caller can use it after printing. The centroid commands
 * share LogCentroidRows, and both settings-driven commands end with LogGroupCount. Every value is
 * read from a table row by the column enums of grouping.h, so a row must have at least as many
 * columns as the index read.
 */
#include "regions/grouping_report.h"

#include "base/numbers.h"
#include "imaging/buffer_ops.h"
#include "regions/grouping.h"

namespace {

// Rows print in table order, so a sorted table prints sorted and an unsorted one in group creation
// order.
void LogCentroidRows(ResultLog& log, const TColor_group_Array& table) {
  for (const TColor_group_Row& row : table)
    log.Append(Fmt("[%4d, %4d] Pixs:%4d, Wgt:%4d", row[kCentroidX], row[kCentroidY], row[kCentroidCount],
                   row[kCentroidWeight]));
}

void LogGroupCount(ResultLog& log, const TColor_group_Array& table) {
  log.Append("Group cnt: " + QString::number(table.size()));
  log.SelectLast();
}

}  // namespace

void LogRangeLines(ResultLog& log, const ColorRange& range) {
  log.Append(Fmt("R: %3d ~ %3d", range.Rmin, range.Rmax));
  log.Append(Fmt("G: %3d ~ %3d", range.Gmin, range.Gmax));
  log.Append(Fmt("B: %3d ~ %3d", range.Bmin, range.Bmax));
}

// WidenAroundMaxima centres each channel on its maximum, so with k = 20 a red maximum of 200 gives
// 180..220 and a maximum of 250 gives 230..255.
ColorRange LogSeedGroupingRange(ResultLog& log, const PixelBuffer& image, int k) {
  log.Append("Color Range:");
  const ColorRange found = ComputeChannelRange(image);
  LogRangeLines(log, found);
  log.Append(Fmt("Enlarge Color Range: +/-%d", k));
  const ColorRange seeded = WidenAroundMaxima(found, k);
  log.Append("Grouping Range:");
  LogRangeLines(log, seeded);
  return seeded;
}

TColor_group_Array LogWhiteGrouping(ResultLog& log, const PixelBuffer& image, const ColorRange& range, int D,
                                    bool sorted) {
  // The sorted path drops groups under 22 pixels and sorts on 10x + y; a group at (12, 40) weighs
  // 160.
  const TColor_group_Array table =
      sorted ? WeightedCentroidGrouping(image, range, D, 10, 1, 22) : CentroidGrouping(image, range, D);
  // The bare group count comes before the header here, unlike the "Group cnt:" line of the other
  // commands.
  log.Append(QString::number(table.size()));
  log.Append("[ X  ,  Y  ] Pixels Cnt, weight ");
  LogCentroidRows(log, table);
  return table;
}

TColor_group_Array LogOldStyleGrouping(ResultLog& log, const PixelBuffer& image, const GroupingSettings& s) {
  const TColor_group_Array table =
      WeightedCentroidGrouping(image, s.range, s.distance, s.xWeight, s.yWeight, s.areaThreshold);
  LogCentroidRows(log, table);
  LogGroupCount(log, table);
  return table;
}

// Here distance is the square half-size d, not the join-radius divisor of the centroid commands.
TColor_group_Array LogSquareMergeGrouping(ResultLog& log, const PixelBuffer& image, const GroupingSettings& s) {
  const TColor_group_Array table =
      SquareMergeGrouping(image, s.range, s.distance, s.xWeight, s.yWeight, s.areaThreshold);
  for (const TColor_group_Row& row : table) {
    log.Append(Fmt("[%3d, %3d] Pixs:%4d, Wgt:%4d [[%3d,%3d] [%3d, %3d]]", row[kSquareX], row[kSquareY],
                   row[kSquareCount], row[kSquareWeight], row[kSquareLeft], row[kSquareTop], row[kSquareRight],
                   row[kSquareBottom]));
    log.Append(Fmt("[R:%3d,G:%3d,B:%3d]]", row[kSquareR], row[kSquareG], row[kSquareB]));
  }
  LogGroupCount(log, table);
  return table;
}

bool LogInspectionColour(ResultLog& log, const PixelBuffer& patch, const ColorRange& range) {
  InRangeStats stats;
  // On false nothing of stats is printed.
  if (!InRangeStatistics(patch, range, stats)) {
    log.Append("No valided color");
    return false;
  }
  log.Append("");
  log.SelectLast();
  log.Append(Fmt("R:%3d ~ %3d", range.Rmin, range.Rmax));
  log.Append(Fmt("G:%3d ~ %3d", range.Gmin, range.Gmax));
  log.Append(Fmt("B:%3d ~ %3d", range.Bmin, range.Bmax));
  log.Append(Fmt("AVG R:%d,G:%d B:%d L:%d  ", stats.R, stats.G, stats.B, stats.L));
  log.Append(Fmt("Area:%lld center:[%d , %d ]", static_cast<long long>(stats.count), stats.centre.x(),
                 stats.centre.y()));
  return true;
}

void LogAreaCount(ResultLog& log, const PixelBuffer& patch, const ColorRange& range) {
  // ColorRangeCentroid takes the three minima first, then the three maxima, each in red, green,
  // blue order.
  const ColorRangeScan scan = ColorRangeCentroid(patch, range.Rmin, range.Gmin, range.Bmin, range.Rmax,
                                                 range.Gmax, range.Bmax);
  log.Append(Fmt("cnt:%3d  [x: %3d,Y%3d]", scan.count, scan.point.x(), scan.point.y()));
}
