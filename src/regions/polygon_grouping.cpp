/*
 * Turns the in-range pixels of an image into measured regions: a dilated mask is traced into
 * outlines, and each outline is simplified into a polygon and measured into a 15-column row. The
 * rows are filtered by area and sorted by weight, and the polygon list is reordered to stay
 * index-aligned with the table. PolygonGrouping wraps this with file output, logging and timing,
 * and ReadRegionsAt relies on that alignment to describe the regions under a point.
 */
#include "regions/polygon_grouping.h"

#include <QElapsedTimer>

#include "base/numbers.h"
#include "geometry/polygon_crop.h"

TColor_group_Row PolygonRow(const PixelBuffer& source, const TArrayOfTPoint& polygon, const PolygonSettings& s,
                            int index) {
  const PolygonCut cut = CropPolygon(source, polygon, true, true);
  InRangeStats stats;
  // An empty cut leaves the statistics at their defaults, with the centre at the box corner.
  if (cut.picture.isNull()) {
    stats.centre = QPoint(0, 0);
  } else {
    InRangeStatistics(cut.picture, s.range, stats, cut.inside.data());
  }
  const int cx = cut.box.x0 + stats.centre.x(), cy = cut.box.y0 + stats.centre.y();
  // Example: centre (10, 7) with weights 4 and 1 gives 40 and 7, so Weight_SUM is 47; with these
  // defaults x dominates the order.
  const int wx = int(Round(double(cx) * s.xWeight)), wy = int(Round(double(cy) * s.yWeight));
  return {index, cx, cy, wx, wy, wx + wy, int(stats.count), stats.R, stats.G, stats.B, stats.L,
          cut.box.x0, cut.box.y0, cut.box.x1, cut.box.y1};
}

PolygonGroups GroupPolygons(const PixelBuffer& source, const PolygonSettings& s) {
  PolygonGroups groups;
  TArrayOfArrayOfTPoint chains;
  groups.traced = TraceMaskOutlines(DilatedInRangeMask(source, s.range, s.distance), chains);
  if (!groups.traced) return groups;
  TArrayOfArrayOfTPoint kept;
  for (const TArrayOfTPoint& chain : chains) {
    // chain.size() - 1 is the index of the chain's last point, which SimplifyPolyline always
    // keeps.
    TArrayOfTPoint polygon = SimplifyPolyline(chain, chain.size() - 1, s.allowableShift);
    // The index is the place the row will take if kept, so column 0 later indexes |kept|.
    TColor_group_Row row = PolygonRow(source, polygon, s, int(kept.size()));
    // A region of at most the threshold's pixels is dropped.
    if (s.areaThreshold >= row[kPolyArea]) continue;
    groups.table.push_back(std::move(row));
    kept.append(std::move(polygon));
  }
  SortRowsByColumn(groups.table, 0, int(groups.table.size()) - 1, kPolyWeightSum);
  // The sort moved the rows, so each row's column 0 fetches its polygon, keeping polygons[k] and
  // table[k] the same region.
  for (const TColor_group_Row& row : groups.table) groups.polygons.append(kept[row[kPolyOrg]]);
  return groups;
}

QString GroupHeadLine(int k, const TArrayOfTPoint& polygon) {
  return Fmt("[Group:%d, num of point:%d] ", k, int(polygon.size()));
}

QString GroupFigureLine(int k, const TColor_group_Row& row) {
  return Fmt("#:%d, cent:[%d,%d] weight:%d, Area:%d avg_RGB[%d,%d,%d]", k, row[kPolyCentX], row[kPolyCentY],
             row[kPolyWeightSum], row[kPolyArea], row[kPolyR], row[kPolyG], row[kPolyB]);
}

PolygonGroups PolygonGrouping(ResultLog& log, const PixelBuffer& source, const PolygonSettings& s,
                              const std::optional<PolygonOutputNames>& names, TArrayOfArrayOfTPoint& polygons,
                              TColor_group_Array& table) {
  QElapsedTimer timer;
  // Timing starts before grouping and also covers the file writes.
  timer.start();
  PolygonGroups groups = GroupPolygons(source, s);
  // The files are replaced before anything is shown, so that a failed write
  // leaves the log, the lists and the old files as they were; the folder is
  // made only for files to write. A run that finds nothing removes the
  // previous run's files, so that none is read as this image's result.
  if (names && groups.table.empty()) {
    RemoveGroupFiles(*names);
  } else if (names) {
    MakeOutputFolder(*names);
    WriteGroupResultFiles(*names, GroupResultEntries(groups.table));
    if (!names->E.isEmpty()) ReplaceRegionImages(*names, source, groups.polygons);
  }
  polygons = groups.polygons;
  // Without a traced outline, |table| keeps its previous rows while |polygons| is emptied.
  if (groups.traced) table = groups.table;
  for (size_t k = 0; k < groups.table.size(); ++k) {
    log.Append(GroupHeadLine(int(k), groups.polygons[k]));
    log.Append(GroupFigureLine(int(k), groups.table[k]));
  }
  log.Append("testing time:" + QString::number(timer.elapsed()) + "mS");
  return groups;
}

std::vector<RegionReadout> ReadRegionsAt(QPoint p, const TArrayOfArrayOfTPoint& polygons,
                                         const TColor_group_Array& table) {
  std::vector<RegionReadout> readouts;
  // Both lists are indexed alike because GroupPolygons orders polygons by their rows; the shorter
  // length bounds the loop.
  const int count = std::min(int(polygons.size()), int(table.size()));
  for (int g = 0; g < count; ++g) {
    // PointInPolygon uses the even-odd rule, and a point inside several overlapping polygons
    // yields one readout per polygon.
    if (!PointInPolygon(p, polygons[g])) continue;
    const TColor_group_Row& r = table[g];
    const int n = int(polygons[g].size());
    readouts.push_back(RegionReadout{
        g,
        Fmt("Group#: %d/%d\r\nPolygon CNT:%d, Area:%d\r\nAvg:R:%d, G:%d, B:%d, L:%d\r\nCenter_Pos:[%d,%d], Weight:%d", g,
            int(polygons.size()), n, r[kPolyArea], r[kPolyR], r[kPolyG], r[kPolyB], r[kPolyL], r[kPolyCentX],
            r[kPolyCentY], r[kPolyWeightSum]),
        Fmt("Group#: %d/%d, Polygon CNT:%d, Area:%d, Avg:R:%d, G:%d, B:%d, L:%d, Center_Pos:[%d,%d], Weight:%d", g,
            int(polygons.size()), n, r[kPolyArea], r[kPolyR], r[kPolyG], r[kPolyB], r[kPolyL], r[kPolyCentX],
            r[kPolyCentY], r[kPolyWeightSum])});
  }
  return readouts;
}
