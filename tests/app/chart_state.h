#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <array>

#include "app/sharpness/chart_window.h"

// What the chart window shows after a measurement: the series that are
// active and the ticks of its five boxes.
struct ChartState {
  std::array<bool, kChartSeriesCount> active;
  bool rawChart;
  bool smoothChart;
  bool tenNinety;
  bool mtf;
  bool esfr;
};

inline void ExpectChartState(const TForm_chart& chart, const ChartState& expected) {
  for (int i = 0; i < kChartSeriesCount; ++i) EXPECT_EQ(chart.SeriesActive(i), expected.active[i]) << i;
  EXPECT_EQ(chart.Checkbox_raw_data->isChecked(), expected.rawChart);
  EXPECT_EQ(chart.Checkbox_smooth_chart->isChecked(), expected.smoothChart);
  EXPECT_EQ(chart.checkbox1090->isChecked(), expected.tenNinety);
  EXPECT_EQ(chart.checkbox_mtf->isChecked(), expected.mtf);
  EXPECT_EQ(chart.checkbox_esfr->isChecked(), expected.esfr);
}
