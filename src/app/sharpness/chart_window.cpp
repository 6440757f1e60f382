/*
 * Builds the sharpness chart window: a chart view with six measurement series and a Nyquist line
 * on two value axes, a check box row, and a text memo, split side by side. Measurement code fills
 * the series through ClearSeries, AddPoints and SetSeriesBrush. Each change of points or
 * visibility ends in RescaleAxes, which refits both axes and then calls ShowAxisTitles to refresh
 * the titles and the Nyquist mark. Check boxes and legend clicks only toggle visibility. The view
 * keeps the last press position so that a series click can be turned into chart values. NewChart
 * runs before NewCheckBoxRow and ConnectControls, which use the series and the widgets it makes.
 */
#include "app/sharpness/chart_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QSplitter>
#include <QTextCursor>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "base/numbers.h"

namespace {

// Room beside the plot area that belongs to an axis: its labels and title.
constexpr double kBottomAxisDepth = 45;
// Both depths are in chart coordinates, the same space OnAxis maps the press into.
constexpr double kLeftAxisDepth = 60;

// The points are drawn as markers of size pointerSize on top of the line.
QLineSeries* NewLineSeries(const QString& title, double pointerSize) {
  auto* series = new QLineSeries;
  series->setName(title);
  series->setPointsVisible(true);
  series->setMarkerSize(pointerSize);
  return series;
}

// All point series share marker size 9; only the shape tells the 10%~90% points from the
// MTF50/MTF30 points.
QScatterSeries* NewPointSeries(const QString& title, QScatterSeries::MarkerShape shape) {
  auto* series = new QScatterSeries;
  series->setName(title);
  series->setMarkerShape(shape);
  series->setMarkerSize(9);
  return series;
}

// Ticks at round numbers (1, 2 or 5 times a power of ten, about five of
// them) whatever the axis range is.
void UseRoundTicks(QValueAxis* axis) {
  // Example: range 0 to 0.8 gives rough 0.16 and magnitude 0.1. 1×0.1 is too small, so 2×0.1 = 0.2
  // is the step, with ticks at 0, 0.2, …, 0.8. For rough 600 and magnitude 100, 5×100 is still
  // below 600, so the 10× fallback gives a step of 1000.
  const double range = axis->max() - axis->min();
  // The negated test also rejects NaN, zero and reversed ranges; those leave the ticks as they
  // are.
  if (!(range > 0)) return;
  const double rough = range / 5;
  const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  double step = 10 * magnitude;
  for (double multiple : {1.0, 2.0, 5.0}) {
    if (multiple * magnitude >= rough) {
      step = multiple * magnitude;
      break;
    }
  }
  // Anchoring at 0 puts the ticks on multiples of the step rather than offsetting them from the
  // axis minimum.
  axis->setTickAnchor(0);
  axis->setTickInterval(step);
}

}  // namespace

// ---------------------------------------------------------------- chart view

SharpnessChartView::SharpnessChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {}

// Maps view pixels to scene and then to chart coordinates, and tests two bands hugging the plot
// area: one below it and one to its left. A press inside the plot area is never on an axis.
bool SharpnessChartView::OnAxis(QPointF position) const {
  const QPointF at = chart()->mapFromScene(mapToScene(position.toPoint()));
  const QRectF plot = chart()->plotArea();
  const QRectF bottom(plot.left(), plot.bottom(), plot.width(), kBottomAxisDepth);
  const QRectF left(plot.left() - kLeftAxisDepth, plot.top(), kLeftAxisDepth, plot.height());
  return bottom.contains(at) || left.contains(at);
}

// The new rectangle keeps the pointer at the same fraction of the plot. Example: plot left 100,
// width 400, pointer x 300, zooming in by 1.25 gives left 300 − 200/1.25 = 140 and width 320. The
// pointer sits at the middle both before and after. Zooming out by 0.8 asks for a rectangle larger
// than the plot.
void SharpnessChartView::WheelZoom(int delta, QPointF position) {
  const QPointF at = chart()->mapFromScene(mapToScene(position.toPoint()));
  const QRectF plot = chart()->plotArea();
  if (delta == 0 || !plot.contains(at)) return;
  const double factor = delta > 0 ? 1.25 : 0.8;
  chart()->zoomIn(QRectF(at.x() - (at.x() - plot.left()) / factor,
                         at.y() - (at.y() - plot.top()) / factor, plot.width() / factor,
                         plot.height() / factor));
}

void SharpnessChartView::mousePressEvent(QMouseEvent* event) {
  // Stored before the base handler runs, because the series' clicked signal, which reads
  // LastPress, comes out of that handler.
  lastPress_ = chart()->mapFromScene(mapToScene(event->position().toPoint()));
  if (OnAxis(event->position())) emit AxisClicked();
  QChartView::mousePressEvent(event);
}

void SharpnessChartView::wheelEvent(QWheelEvent* event) {
  // The base handler is not called, so the wheel only zooms. Accepting the event keeps it from
  // reaching the parent widgets.
  WheelZoom(event->angleDelta().y(), event->position());
  event->accept();
}

// ---------------------------------------------------------------- window

TForm_chart::TForm_chart(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("Form_chart");
  setWindowTitle("Chart");
  resize(1032, 630);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  layout->addWidget(Splitter1);

  Panel1 = new QWidget(Splitter1);
  Panel1->setObjectName("Panel1");
  auto* panelLayout = new QVBoxLayout(Panel1);
  Chart1 = new SharpnessChartView(NewChart(), Panel1);
  Chart1->setObjectName("Chart1");
  Chart1->setMinimumSize(400, 300);
  Chart1->resize(759, 568);
  // Stretch 1 gives the chart all spare height over the check box row.
  panelLayout->addWidget(Chart1, 1);

  panelLayout->addLayout(NewCheckBoxRow());

  Memo1 = new QPlainTextEdit(Splitter1);
  Memo1->setObjectName("Memo1");
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Splitter1->addWidget(Panel1);
  Splitter1->addWidget(Memo1);
  // The memo starts 259 wide out of the 1032-wide window, and only the chart panel grows when the
  // window is resized.
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  Splitter1->setSizes({1032 - 259, 259});

  ConnectControls();
  // Runs after the connections so that markers of series hidden from the start, the raw data and
  // the Nyquist line, are listed greyed at once.
  ShowLegendMarkers();
}

// The six series on two value axes with round ticks.
QChart* TForm_chart::NewChart() {
  auto* chart = new QChart;
  chart->setTitle("");
  // Raw data starts hidden, matching its unchecked box.
  Series1 = NewLineSeries("RawData", 3);
  Series1->setColor(Qt::red);
  Series1->setVisible(false);
  Series2 = NewLineSeries("Smooth", 2);
  Series3 = NewPointSeries("10%~90%", QScatterSeries::MarkerShapeRotatedRectangle);
  Series3->setColor(QColor(0, 255, 0));
  Series4 = NewLineSeries("MTF", 1);
  Series5 = NewPointSeries("MTF50 & MTF30", QScatterSeries::MarkerShapeCircle);
  Series5->setPointLabelsVisible(true);
  Series5->setPointLabelsFormat("@xPoint, @yPoint");
  Series6 = NewLineSeries("e-SFR", 1);
  Series6->setColor(QColor(230, 110, 0));
  // This order fixes the series indices used by every index-taking method and the kSeries
  // constants.
  series_ = {Series1, Series2, Series3, Series4, Series5, Series6};
  BottomAxis = new QValueAxis;
  LeftAxis = new QValueAxis;
  chart->addAxis(BottomAxis, Qt::AlignBottom);
  chart->addAxis(LeftAxis, Qt::AlignLeft);
  for (QValueAxis* axis : {BottomAxis, LeftAxis}) {
    axis->setTickType(QValueAxis::TicksDynamic);
    // Every zoom or rescale changes the range, so the ticks are recomputed each time.
    connect(axis, &QValueAxis::rangeChanged, this, [axis] { UseRoundTicks(axis); });
    UseRoundTicks(axis);
  }
  // The Nyquist line stays out of series_, so RescaleAxes never fits to it and no index reaches
  // it; ShowAxisTitles sets its points.
  NyquistMark = NewLineSeries("Nyquist (0.5 c/p)", 1);
  NyquistMark->setPointsVisible(false);
  NyquistMark->setColor(Qt::gray);
  NyquistMark->setVisible(false);
  for (QXYSeries* series : series_) {
    chart->addSeries(series);
    series->attachAxis(BottomAxis);
    series->attachAxis(LeftAxis);
  }
  chart->addSeries(NyquistMark);
  NyquistMark->attachAxis(BottomAxis);
  NyquistMark->attachAxis(LeftAxis);
  return chart;
}

// "List Raw data" and the check boxes that show and hide the series.
QHBoxLayout* TForm_chart::NewCheckBoxRow() {
  auto* bottomRow = new QHBoxLayout;
  Button4 = new QPushButton("List Raw data", Panel1);
  Button4->setObjectName("Button4");
  bottomRow->addWidget(Button4);
  // Each box's starting check mirrors the visibility NewChart gave its series.
  const auto newBox = [&](const char* name, const char* caption, bool checked) {
    auto* box = new QCheckBox(caption, Panel1);
    box->setObjectName(name);
    box->setChecked(checked);
    bottomRow->addWidget(box);
    return box;
  };
  Checkbox_raw_data = newBox("Checkbox_raw_data", "Raw Chart", false);
  Checkbox_smooth_chart = newBox("Checkbox_smooth_chart", "Smooth Chart", true);
  checkbox1090 = newBox("checkbox1090", "10% 90%", true);
  checkbox_mtf = newBox("checkbox_mtf", "MTF", true);
  checkbox_esfr = newBox("checkbox_esfr", "e-SFR", true);
  bottomRow->addStretch();
  return bottomRow;
}

void TForm_chart::ConnectControls() {
  // clicked, unlike toggled, fires only on user clicks, so setChecked in SetSeriesStates does not
  // re-enter these handlers.
  connect(Checkbox_raw_data, &QCheckBox::clicked, this, [this] { Checkbox_raw_dataClick(); });
  connect(Checkbox_smooth_chart, &QCheckBox::clicked, this, [this] { Checkbox_smooth_chartClick(); });
  connect(checkbox1090, &QCheckBox::clicked, this, [this] { checkbox1090Click(); });
  connect(checkbox_mtf, &QCheckBox::clicked, this, [this] { checkbox_mtfClick(); });
  connect(checkbox_esfr, &QCheckBox::clicked, this, [this] { checkbox_esfrClick(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Chart1, &SharpnessChartView::AxisClicked, this, [this] { Chart1ClickAxis(); });
  for (QXYSeries* series : series_) {
    connect(series, &QXYSeries::clicked, this, [this, series] {
      // The point is mapped with this series' own axes from the press stored by the view.
      Chart1ClickSeries(Chart1->chart()->mapToValue(Chart1->LastPress(), series));
    });
    // The legend hides the marker of a hidden series; it stays listed here,
    // greyed, so that it can be clicked on again.
    connect(series, &QAbstractSeries::visibleChanged, this, [this] { ShowLegendMarkers(); });
  }
  connect(NyquistMark, &QAbstractSeries::visibleChanged, this, [this] { ShowLegendMarkers(); });
  // Connects the markers that exist now: one per series added in NewChart, the Nyquist line
  // included. Each one's click goes to Chart1ClickLegend.
  for (QLegendMarker* marker : Chart1->chart()->legend()->markers())
    connect(marker, &QLegendMarker::clicked, this, [this] { Chart1ClickLegend(); });
}

void TForm_chart::ShowLegendMarkers() {
  for (QLegendMarker* marker : Chart1->chart()->legend()->markers()) {
    marker->setVisible(true);
    // The label colour carries the series' visibility, since the marker itself is always shown.
    marker->setLabelBrush(marker->series()->isVisible() ? QBrush(Qt::black) : QBrush(Qt::gray));
  }
}

// ---------------------------------------------------------------- series

void TForm_chart::ClearSeries(int index) {
  // at() throws std::out_of_range for an index outside the six series.
  QXYSeries* series = series_.at(index);
  // An already empty series skips the rescale.
  if (series->count() == 0) return;
  series->replace(QList<QPointF>{});
  RescaleAxes();
}

std::vector<float_XY0> TForm_chart::SeriesPoints(int index) const {
  std::vector<float_XY0> points;
  const QList<QPointF> held = series_.at(index)->points();
  points.reserve(held.size());
  for (const QPointF& p : held) points.push_back(float_XY0{p.x(), p.y()});
  return points;
}

void TForm_chart::AddPoints(int index, const std::vector<float_XY0>& points, PackedColor color) {
  QXYSeries* series = series_.at(index);
  // merged starts as a copy of the held points, and AddSeriesPoints combines the new ones into it.
  std::vector<float_XY0> merged = SeriesPoints(index);
  AddSeriesPoints(index, merged, points);
  QList<QPointF> list;
  list.reserve(static_cast<qsizetype>(merged.size()));
  for (const float_XY0& p : merged) list.append(QPointF(p.X, p.Y));
  // For point series the given colour sets only the marker border; their fill comes from
  // SetSeriesBrush.
  if (color == clSeriesDefault) {
    // the series keeps its colour
  } else if (auto* pointSeries = qobject_cast<QScatterSeries*>(series)) {
    pointSeries->setBorderColor(ToQColor(color));
  } else {
    series->setColor(ToQColor(color));
  }
  // The whole series is replaced in one call, after its colour is set.
  series->replace(list);
  RescaleAxes();
}

void TForm_chart::SetSeriesBrush(int index, PackedColor color) {
  // Only point series have a fill; for line series this does nothing.
  if (auto* pointSeries = qobject_cast<QScatterSeries*>(series_.at(index)))
    pointSeries->setColor(ToQColor(color));
}

bool TForm_chart::SeriesActive(int index) const { return series_.at(index)->isVisible(); }

void TForm_chart::SetSeriesActive(int index, bool active) {
  series_.at(index)->setVisible(active);
  RescaleAxes();
}

void TForm_chart::SetSeriesStates(bool raw, bool smooth, bool points1090, bool mtf, bool esfr) {
  // The mtf flag fills two slots, the MTF curve (3) and its points (4).
  const bool states[kChartSeriesCount] = {raw, smooth, points1090, mtf, mtf, esfr};
  for (int i = 0; i < kChartSeriesCount; ++i) series_[i]->setVisible(states[i]);
  Checkbox_raw_data->setChecked(raw);
  Checkbox_smooth_chart->setChecked(smooth);
  checkbox1090->setChecked(points1090);
  checkbox_mtf->setChecked(mtf);
  checkbox_esfr->setChecked(esfr);
  // One rescale after all six visibility changes, not one per series.
  RescaleAxes();
}

void TForm_chart::RescaleAxes() {
  bool any = false;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (QXYSeries* series : series_) {
    if (!series->isVisible()) continue;
    for (const QPointF& p : series->points()) {
      // The first visible point seeds all four bounds.
      if (!any) {
        x0 = x1 = p.x();
        y0 = y1 = p.y();
        any = true;
      }
      x0 = std::min(x0, p.x());
      x1 = std::max(x1, p.x());
      y0 = std::min(y0, p.y());
      y1 = std::max(y1, p.y());
    }
  }
  // With no visible points the axes keep their range, but the titles and Nyquist mark are still
  // refreshed.
  if (any) {
    // A flat extent is widened by 1 each way, so UseRoundTicks gets a positive range. Example: a
    // single point (0.5, 0.3) gives x −0.5 to 1.5 and y −0.7 to 1.3.
    if (x0 == x1) x0 -= 1, x1 += 1;
    if (y0 == y1) y0 -= 1, y1 += 1;
    // Any wheel zoom is cleared before the fitted ranges are set.
    Chart1->chart()->zoomReset();
    BottomAxis->setRange(x0, x1);
    LeftAxis->setRange(y0, y1);
  }
  ShowAxisTitles();
}

void TForm_chart::ShowAxisTitles() {
  // A group counts only when one of its series is both visible and holds points.
  const auto shown = [this](std::initializer_list<int> indices) {
    return std::any_of(indices.begin(), indices.end(),
                       [this](int i) { return series_[i]->isVisible() && series_[i]->count() > 0; });
  };
  const bool edge = shown({kSeriesRawData, kSeriesSmooth, kSeries1090});
  const bool frequency = shown({kSeriesMtf, kSeriesMtfPoints, kSeriesEsfr});
  QStringList bottom, left;
  // With both groups shown the bottom title reads "pixel  |  cycles/pixel".
  if (edge) bottom << "pixel", left << "edge level";
  if (frequency) bottom << "cycles/pixel", left << "SFR / MTF";
  BottomAxis->setTitleText(bottom.join("  |  "));
  LeftAxis->setTitleText(left.join("  |  "));
  constexpr double kNyquist = 0.5;
  // The mark spans the left axis's current range at x = 0.5, after the fit above.
  NyquistMark->replace({QPointF(kNyquist, LeftAxis->min()), QPointF(kNyquist, LeftAxis->max())});
  NyquistMark->setVisible(frequency);
}

// ---------------------------------------------------------------- handlers

void TForm_chart::Checkbox_raw_dataClick() { SetSeriesActive(kSeriesRawData, Checkbox_raw_data->isChecked()); }

void TForm_chart::Checkbox_smooth_chartClick() {
  SetSeriesActive(kSeriesSmooth, Checkbox_smooth_chart->isChecked());
}

void TForm_chart::checkbox1090Click() { SetSeriesActive(kSeries1090, checkbox1090->isChecked()); }

void TForm_chart::checkbox_mtfClick() {
  // The curve is set directly and the points go through SetSeriesActive, so one rescale covers
  // both.
  series_[kSeriesMtf]->setVisible(checkbox_mtf->isChecked());
  SetSeriesActive(kSeriesMtfPoints, checkbox_mtf->isChecked());
}

void TForm_chart::checkbox_esfrClick() { SetSeriesActive(kSeriesEsfr, checkbox_esfr->isChecked()); }

// Lists the smoothed curve's Y values across the bottom axis's current range.
void TForm_chart::Button4Click() {
  const double minimum = BottomAxis->min();
  const double maximum = BottomAxis->max();
  Memo1->clear();
  Memo1->appendPlainText(Fmt("%3.3f  ~ %3.3f ", minimum, maximum));
  const QList<QPointF> points = Series2->points();
  qsizetype i = 0;
  while (i < points.size() && !(points[i].x() > minimum)) ++i;
  int count = 0;
  for (; i < points.size(); ++i) {
    Memo1->appendPlainText(Fmt("%3.3f ", points[i].y()));
    ++count;
    // The first point past the maximum is still listed before stopping. Example: range 0 to 2 with
    // x at 0, 1, 2 and 3 lists the points at 1, 2 and 3, a count of 3.
    if (points[i].x() > maximum) break;
  }
  Memo1->selectAll();
  // The clipboard gets the range line and the values; the count appended below is left out of it.
  Memo1->copy();
  QTextCursor end = Memo1->textCursor();
  end.movePosition(QTextCursor::End);
  Memo1->setTextCursor(end);
  Memo1->appendPlainText("");
  Memo1->appendPlainText(Fmt("total cnt %4d", count));
}

void TForm_chart::Chart1ClickAxis() { Memo1->appendPlainText("Chart1ClickAxis"); }

// Clicking any legend marker toggles the raw data series.
void TForm_chart::Chart1ClickLegend() { SetSeriesActive(kSeriesRawData, !SeriesActive(kSeriesRawData)); }

void TForm_chart::Chart1ClickSeries(QPointF value) {
  Memo1->appendPlainText(Fmt("[%6.3f,%6.3f]", value.x(), value.y()));
}
