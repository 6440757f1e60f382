/*
 * Keeps the chart's series in memory for tools and tests. ChartSeriesRecord finds each series by
 * index, where at() throws for an index outside 0..5. It then hands new points to AddSeriesPoints,
 * which keeps line series sorted by X.
 */
#include "sharpness/chart_series_sink.h"

#include <algorithm>

void AddSeriesPoints(int index, std::vector<float_XY0>& series, const std::vector<float_XY0>& added) {
  const auto oldCount = static_cast<std::ptrdiff_t>(series.size());
  series.insert(series.end(), added.begin(), added.end());
  if (!KeepsXAscending(index)) return;
  const auto byX = [](const float_XY0& a, const float_XY0& b) { return a.X < b.X; };
  // Only the new tail is sorted, and the sort is stable so equal X keep their arrival order.
  // inplace_merge then places new points after old points of equal X: old X 1,3 plus new 2,3 give
  // 1,2,3(old),3(new).
  std::stable_sort(series.begin() + oldCount, series.end(), byX);
  std::inplace_merge(series.begin(), series.begin() + oldCount, series.end(), byX);
}

void ChartSeriesRecord::ClearSeries(int index) {
  Series& series = series_.at(index);
  series.points.clear();
  ++series.clears;
}

void ChartSeriesRecord::AddPoints(int index, const std::vector<float_XY0>& points, PackedColor color) {
  Series& series = series_.at(index);
  AddSeriesPoints(index, series.points, points);
  series.color = color;
}

void ChartSeriesRecord::SetSeriesBrush(int index, PackedColor color) { series_.at(index).brush = color; }
