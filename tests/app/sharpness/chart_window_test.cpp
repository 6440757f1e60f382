/*
 * Checks the chart window that plots the edge and SFR curves. It covers the six series and their
 * check boxes, how an SFR run fills them, the axis titles and Nyquist mark, the raw-data listing,
 * and mouse handling on the legend, axis, points and wheel. Tests use either a bare TForm_chart or
 * a ShownChart, which shows the window and lets layout finish. Clicks and the wheel need that real
 * plot geometry, and chart values reach view pixels through ViewPointOf.
 */
#include "app/sharpness/chart_window.h"

#include <gtest/gtest.h>

#include "app/chart_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>
#include <QRegularExpression>

#include "sharpness/sfr.h"
#include "sharpness/slanted_edge.h"
#include "test_support.h"

namespace {

// A chart window shown on the offscreen screen, laid out.
struct ShownChart {
  ShownChart() {
    window.show();
    // Mapping values to pixels needs the window exposed and laid out first.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
  }
  // View pixels of a point given in chart values of |series|.
  QPoint ViewPointOf(QPointF value, QAbstractSeries* series) const {
    // mapToPosition gives chart-item coordinates on the series' axes. The chart maps those to the
    // scene, and the view maps the scene to viewport pixels.
    const QPointF inChart = window.Chart1->chart()->mapToPosition(value, series);
    return window.Chart1->mapFromScene(window.Chart1->chart()->mapToScene(inChart));
  }
  TForm_chart window;
};

QStringList MemoLines(const TForm_chart& window) { return window.Memo1->toPlainText().split('\n'); }

TEST(ChartWindow, SeriesByIndexHaveTheirTitlesKindsAndStartStates) {
  TForm_chart window;
  EXPECT_EQ(window.windowTitle(), "Chart");
  const struct {
    const char* title;
    bool points;  // a point series rather than a line series
    bool active;
  } expected[kChartSeriesCount] = {
      {"RawData", false, false}, {"Smooth", false, true}, {"10%~90%", true, true},
      {"MTF", false, true},      {"MTF50 & MTF30", true, true}, {"e-SFR", false, true},
  };
  for (int i = 0; i < kChartSeriesCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(window.Series(i)->name(), expected[i].title);
    // A series counts as points when it is a QScatterSeries.
    EXPECT_EQ(qobject_cast<QScatterSeries*>(window.Series(i)) != nullptr, expected[i].points);
    // RawData alone starts inactive, matching the raw check box left unchecked.
    EXPECT_EQ(window.SeriesActive(i), expected[i].active);
  }
  EXPECT_FALSE(window.Checkbox_raw_data->isChecked());
  EXPECT_TRUE(window.Checkbox_smooth_chart->isChecked());
  EXPECT_TRUE(window.checkbox1090->isChecked());
  EXPECT_TRUE(window.checkbox_mtf->isChecked());
  EXPECT_TRUE(window.checkbox_esfr->isChecked());
  EXPECT_EQ(window.Checkbox_raw_data->text(), "Raw Chart");
  EXPECT_EQ(window.Checkbox_smooth_chart->text(), "Smooth Chart");
  EXPECT_EQ(window.checkbox1090->text(), "10% 90%");
  EXPECT_EQ(window.checkbox_mtf->text(), "MTF");
  EXPECT_EQ(window.checkbox_esfr->text(), "e-SFR");
  EXPECT_EQ(window.Button4->text(), "List Raw data");
}

TEST(ChartWindow, EachCheckBoxSwitchesItsSeries) {
  ShownChart shown;
  TForm_chart& w = shown.window;
  const struct {
    QCheckBox* box;
    std::vector<int> series;
  } cases[] = {
      {w.Checkbox_raw_data, {0}},
      {w.Checkbox_smooth_chart, {1}},
      {w.checkbox1090, {2}},
      {w.checkbox_mtf, {3, 4}},
      {w.checkbox_esfr, {5}},
  };
  // The MTF box drives two series: the MTF curve and its MTF50 & MTF30 points.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box->objectName().toStdString());
    // Two clicks per box switch it off and back on, and each time its series must follow the box.
    for (int click = 0; click < 2; ++click) {
      QTest::mouseClick(c.box, Qt::LeftButton);
      for (int index : c.series) EXPECT_EQ(w.SeriesActive(index), c.box->isChecked());
    }
  }
}

TEST(ChartWindow, AnSfrRunFillsTheSeriesAndLeavesTheStatesOfAnSfrRun) {
  TForm_chart window;
  window.SetSeriesStates(true, false, false, true, true);
  SlantedEdgeShape shape;
  shape.tiltDegrees = 6;
  shape.sigma = 1.3;
  PixelBuffer crop = SlantedEdge(shape);
  PixelBuffer sameCrop = crop;
  StringListLog log;
  ChartSeriesRecord record;
  ASSERT_TRUE(RunSfrCommand(crop, QSize(800, 600), window, log).Ok());
  // The same pixels run into a ChartSeriesRecord give the reference points. The window's raw,
  // smooth and 10%~90% series must match them value for value.
  RunSfrCommand(sameCrop, QSize(800, 600), record, log);
  window.SetSeriesStates(false, true, true, false, false);

  for (int index : {kSeriesRawData, kSeriesSmooth, kSeries1090}) {
    SCOPED_TRACE(index);
    const std::vector<float_XY0> shown = window.SeriesPoints(index);
    const std::vector<float_XY0>& recorded = record.At(index).points;
    ASSERT_EQ(shown.size(), recorded.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      ASSERT_EQ(shown[i].X, recorded[i].X);
      ASSERT_EQ(shown[i].Y, recorded[i].Y);
    }
  }
  EXPECT_EQ(window.Series1->color(), QColor(Qt::red));
  EXPECT_EQ(window.Series2->color(), QColor(Qt::blue));
  EXPECT_EQ(window.Series3->color(), ToQColor(clGreen));
  EXPECT_EQ(window.Series3->borderColor(), QColor(Qt::red));
  ExpectChartState(window, {{false, true, true, false, false, false}, false, true, true, false, false});
  // The axes fit the active series: the normalised curve.
  EXPECT_EQ(window.BottomAxis->min(), record.At(kSeriesSmooth).points.front().X);
  EXPECT_EQ(window.BottomAxis->max(), record.At(kSeriesSmooth).points.back().X);
  EXPECT_LT(window.LeftAxis->max(), 1.5);
}

TEST(ChartWindow, TheAxesAreTitledForTheVisibleCurvesAndTheSfrShowsNyquist) {
  TForm_chart window;
  window.AddPoints(kSeriesSmooth, {{-3, 0.0}, {0, 0.5}, {3, 1.0}}, clSeriesDefault);
  window.AddPoints(kSeriesEsfr, {{0, 1.0}, {0.25, 0.6}, {0.5, 0.3}, {1, 0.05}}, clSeriesDefault);
  const struct {
    bool edge, frequency;
    const char* bottom;
    const char* left;
  } cases[] = {
      {true, false, "pixel", "edge level"},
      {false, true, "cycles/pixel", "SFR / MTF"},
      {true, true, "pixel  |  cycles/pixel", "edge level  |  SFR / MTF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bottom);
    // The five flags follow the check boxes' order, and only Smooth and e-SFR vary here. Each
    // alone gets its own titles, both together join the titles with a bar, and the Nyquist mark
    // shows only with e-SFR.
    window.SetSeriesStates(false, c.edge, false, false, c.frequency);
    EXPECT_EQ(window.BottomAxis->titleText(), c.bottom);
    EXPECT_EQ(window.LeftAxis->titleText(), c.left);
    EXPECT_EQ(window.NyquistMark->isVisible(), c.frequency);
  }
  // A vertical line at 0.5 c/p over the whole height; the six series keep
  // their points.
  const QList<QPointF> mark = window.NyquistMark->points();
  ASSERT_EQ(mark.size(), 2);
  EXPECT_EQ(mark[0].x(), 0.5);
  EXPECT_EQ(mark[1].x(), 0.5);
  EXPECT_EQ(mark[0].y(), window.LeftAxis->min());
  EXPECT_EQ(mark[1].y(), window.LeftAxis->max());
  EXPECT_EQ(window.SeriesPoints(kSeriesEsfr).size(), 4u);
}

TEST(ChartWindow, ListRawDataListsTheSmoothCurveBetweenTheAxisLimits) {
  const struct {
    double minimum;
    double maximum;
    QStringList values;
  } cases[] = {
      {9, 20, {}},                                                  // every point at or left of the minimum
      {2.5, 2.7, {"0.900 "}},                                       // the first point already beyond the maximum
      {2, 5, {"0.900 ", "1.600 ", "2.500 ", "3.600 "}},             // stops after the first point beyond
      {6.5, 30, {"4.900 ", "6.400 ", "8.100 "}},                    // runs to the last point
      {-1, 0.5, {"0.000 ", "0.100 "}},
  };
  TForm_chart window;
  std::vector<float_XY0> points;
  // The points are x = 0..9 with y = x * x / 10. A point is listed when its x lies above the axis
  // minimum, and listing stops after the first point beyond the maximum, which is listed too: for
  // 2..5 that gives x 3, 4, 5 and 6.
  for (int x = 0; x < 10; ++x) points.push_back(float_XY0{double(x), x * x / 10.0});
  window.AddPoints(kSeriesSmooth, points, clBlue);
  window.Memo1->setPlainText("old text");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << " .. " << c.maximum);
    window.BottomAxis->setRange(c.minimum, c.maximum);
    // Each click replaces the memo text, so the old text never appears in the expected lines.
    QTest::mouseClick(window.Button4, Qt::LeftButton);
    const QString header = QString::asprintf("%3.3f  ~ %3.3f ", c.minimum, c.maximum);
    const QStringList listed = QStringList{header} + c.values;
    // The memo ends with a blank line and the count, while the clipboard gets only the header and
    // the values.
    const QStringList total{"", QString::asprintf("total cnt %4d", int(c.values.size()))};
    EXPECT_EQ(MemoLines(window), listed + total);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), listed.join('\n'));
  }
}

TEST(ChartWindow, ClickingTheLegendTogglesTheRawData) {
  ShownChart shown;
  TForm_chart& window = shown.window;
  // With Smooth off, a click on Smooth's legend marker toggles RawData and leaves Smooth off.
  window.SetSeriesActive(kSeriesSmooth, false);
  QLegendMarker* smoothMarker = window.Chart1->chart()->legend()->markers(window.Series2).at(0);
  // Emitting the marker's clicked signal runs the window's legend handling without a real mouse
  // click.
  emit smoothMarker->clicked();
  EXPECT_TRUE(window.SeriesActive(kSeriesRawData));
  EXPECT_FALSE(window.SeriesActive(kSeriesSmooth));
  emit smoothMarker->clicked();
  EXPECT_FALSE(window.SeriesActive(kSeriesRawData));
  // Hidden series stay in the legend.
  for (QLegendMarker* marker : window.Chart1->chart()->legend()->markers()) EXPECT_TRUE(marker->isVisible());
}

TEST(ChartWindow, ClicksOnAnAxisAndOnASeriesWriteToTheMemo) {
  ShownChart shown;
  TForm_chart& w = shown.window;
  w.AddPoints(kSeries1090, {{-1.5, 0.2}, {1.0, 0.9}}, clRed);
  w.AddPoints(kSeriesSmooth, {{-3, 0}, {3, 1}}, clBlue);
  QApplication::processEvents();
  const QRectF plot = w.Chart1->chart()->plotArea();
  ASSERT_FALSE(plot.isEmpty());

  // 12 pixels below the plot area lands on the bottom axis, which logs the axis-click line.
  const QPointF belowPlot(plot.center().x(), plot.bottom() + 12);
  QTest::mouseClick(w.Chart1->viewport(), Qt::LeftButton, {},
                    w.Chart1->mapFromScene(w.Chart1->chart()->mapToScene(belowPlot)));
  // The second click hits the 10%~90% point (1.0, 0.9), which logs the values under the mouse.
  QTest::mouseClick(w.Chart1->viewport(), Qt::LeftButton, {}, shown.ViewPointOf({1.0, 0.9}, w.Series3));
  const QStringList lines = MemoLines(w);
  ASSERT_EQ(lines.size(), 2) << w.Memo1->toPlainText().toStdString();
  EXPECT_EQ(lines[0], "Chart1ClickAxis");
  // "[%6.3f,%6.3f]" with the values under the mouse: within a pixel of the point.
  const QRegularExpression format(R"(\[ *(-?\d+\.\d{3}), *(-?\d+\.\d{3})\])");
  const auto match = format.match(lines[1]);
  ASSERT_TRUE(match.hasMatch()) << lines[1].toStdString();
  // One view pixel in chart values, taking spans of 4.5 along x and 1.0 along y; the logged values
  // must lie within two such pixels of the point.
  const double pixelX = 4.5 / plot.width();
  const double pixelY = 1.0 / plot.height();
  EXPECT_NEAR(match.captured(1).toDouble(), 1.0, 2 * pixelX);
  EXPECT_NEAR(match.captured(2).toDouble(), 0.9, 2 * pixelY);
}

TEST(ChartWindow, TheWheelZoomsAroundTheMouse) {
  ShownChart shown;
  TForm_chart& w = shown.window;
  w.AddPoints(kSeriesSmooth, {{-4, 0}, {4, 1}}, clBlue);
  QApplication::processEvents();
  const QPointF value(2, 0.75);
  const QPoint at = shown.ViewPointOf(value, w.Series2);
  const double width = w.BottomAxis->max() - w.BottomAxis->min();

  // Builds a wheel event at the mouse point with a vertical angle delta, where 120 is one notch,
  // and sends it straight to the viewport.
  const auto turnWheel = [&](int delta) {
    QWheelEvent wheel(at, w.Chart1->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.Chart1->viewport(), &wheel);
  };
  turnWheel(120);
  // One notch forward divides the bottom axis span by 1.25, so a span of 10 becomes 8. The value
  // under the mouse must stay within 0.05 and 0.01.
  EXPECT_NEAR(w.BottomAxis->max() - w.BottomAxis->min(), width / 1.25, 1e-9);
  const QPointF stays = w.Chart1->chart()->mapToValue(
      w.Chart1->chart()->mapFromScene(w.Chart1->mapToScene(at)), w.Series2);
  EXPECT_NEAR(stays.x(), value.x(), 0.05);
  EXPECT_NEAR(stays.y(), value.y(), 0.01);

  turnWheel(-120);
  // One notch back multiplies the span by 1.25 again, restoring it.
  EXPECT_NEAR(w.BottomAxis->max() - w.BottomAxis->min(), width, 1e-9);
}

}  // namespace
