#pragma once

#include <QChartView>
#include <QPointF>
#include <QWidget>
#include <array>

#include "sharpness/chart_series_sink.h"

class QAbstractSeries;
class QCheckBox;
class QHBoxLayout;
class QLineSeries;
class QPlainTextEdit;
class QPushButton;
class QScatterSeries;
class QSplitter;
class QValueAxis;
class QXYSeries;

// The chart of the sharpness window: reports clicks on its axes and zooms
// by the mouse wheel around the mouse (no wheel panning).
class SharpnessChartView : public QChartView {
  Q_OBJECT
 public:
  explicit SharpnessChartView(QChart* chart, QWidget* parent = nullptr);
  // Where the last button press fell, in chart coordinates.
  QPointF LastPress() const { return lastPress_; }
  // True when a press at |position| (view pixels) hits the bottom or the
  // left axis: its labels and title beside the plot area.
  bool OnAxis(QPointF position) const;
  // Zooms by one wheel step (delta > 0 in, otherwise out), keeping the
  // value under |position| (view pixels) in place.
  void WheelZoom(int delta, QPointF position);

 signals:
  void AxisClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  QPointF lastPress_;
};

// The sharpness chart window: the curves of the last SFR or MTF run, and a
// memo for values the user lists. It is the chart sink of those
// measurements; series by index as in ChartSeriesIndex.
class TForm_chart : public QWidget, public ChartSeriesSink {
  Q_OBJECT
 public:
  explicit TForm_chart(QWidget* parent = nullptr);

  // ChartSeriesSink
  void ClearSeries(int index) override;
  void AddPoints(int index, const std::vector<float_XY0>& points, PackedColor color) override;
  void SetSeriesBrush(int index, PackedColor color) override;

  QXYSeries* Series(int index) const { return series_.at(index); }
  std::vector<float_XY0> SeriesPoints(int index) const;
  bool SeriesActive(int index) const;
  void SetSeriesActive(int index, bool active);
  // Sets the series' active flags and the five check boxes as a
  // measurement leaves them (series 3 and 4 both follow |mtf|), without
  // going through the check boxes' click handlers.
  void SetSeriesStates(bool raw, bool smooth, bool points1090, bool mtf, bool esfr);
  // Fits both axes to the points of the active series.
  void RescaleAxes();

  // ---- controls (designer names)
  QSplitter* Splitter1;
  QPlainTextEdit* Memo1;
  QWidget* Panel1;
  SharpnessChartView* Chart1;
  QPushButton* Button4;
  QCheckBox* Checkbox_raw_data;
  QCheckBox* Checkbox_smooth_chart;
  QCheckBox* checkbox1090;
  QCheckBox* checkbox_mtf;
  QCheckBox* checkbox_esfr;
  QLineSeries* Series1;
  QLineSeries* Series2;
  QScatterSeries* Series3;
  QLineSeries* Series4;
  QScatterSeries* Series5;
  QLineSeries* Series6;
  QValueAxis* BottomAxis;
  QValueAxis* LeftAxis;
  // The Nyquist frequency, 0.5 cycles per pixel, as a vertical line over
  // the curves of the SFR and MTF; shown with them.
  QLineSeries* NyquistMark;

  // ---- handlers
  void Checkbox_raw_dataClick();
  void Checkbox_smooth_chartClick();
  void checkbox1090Click();
  void checkbox_mtfClick();
  void checkbox_esfrClick();
  void Button4Click();
  void Chart1ClickAxis();
  void Chart1ClickLegend();
  // |value|: the chart values (X, Y) under the mouse.
  void Chart1ClickSeries(QPointF value);

 private:
  QChart* NewChart();
  QHBoxLayout* NewCheckBoxRow();
  void ConnectControls();
  void ShowLegendMarkers();
  // Axis titles for what the visible series show (the edge in pixels, the
  // SFR and MTF in cycles per pixel) and the Nyquist mark over the plot.
  void ShowAxisTitles();

  std::array<QXYSeries*, kChartSeriesCount> series_{};
};
