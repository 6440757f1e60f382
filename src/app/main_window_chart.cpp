// ColorChecker commands of the main window: painting reference charts from
// the settings file, listing the reference colours, the sampling-box
// overlay, trimming the main image to the chart and measuring the chart.
#include <QAction>
#include <QCoreApplication>
#include <algorithm>
#include <functional>

#include "app/main_window.h"
#include "colourchart/chart_measurement.h"
#include "colourchart/chart_reference.h"
#include "imaging/image_pane.h"
#include "imaging/pane_ops.h"

namespace {

const QString kSaveResultItem = QStringLiteral("Savedeltacolorresultininffile1");

// The pane's buffer takes the given size; what it showed stays where the two
// sizes overlap and the rest is |fill|.
void ResizeBuffer(ImagePane& pane, QSize size, PackedColor fill) {
  if (pane.Buffer().size() == size) return;
  PixelBuffer resized = NewPixelBuffer(size.width(), size.height());
  resized.fill(ToQColor(fill));
  const PixelBuffer& old = pane.Buffer();
  const int w = std::min(old.width(), size.width());
  const int h = std::min(old.height(), size.height());
  if (IsPixelBuffer(old))
    for (int y = 0; y < h; ++y) std::copy_n(Row(old, y), w, Row(resized, y));
  pane.SetBuffer(std::move(resized));
}

class WindowChartView : public ChartMeasurementView {
 public:
  std::function<void(const PixelBuffer&)> sampleTaken;
  std::function<void(const QString&)> sampleTooSmall;
  std::function<void(const ChartPatch&, const ColorCheckerMeasurement&)> patchMeasured;

  void SampleTaken(const PixelBuffer& sample) override { sampleTaken(sample); }
  void SampleTooSmall(const QString& message) override { sampleTooSmall(message); }
  void PatchMeasured(const ChartPatch& patch, const ColorCheckerMeasurement& m) override {
    patchMeasured(patch, m);
  }
};

}  // namespace

std::vector<MenuCommand> ColourChartMenuCommands() {
  const QString checker = "Test Area > Image Inspection > X-rite Color Checker";
  const QString draw = "Test Area > Draw";
  return {
      {checker, "Load Ref (x-rite ColorChecker chart  to image2", "Action_color_check_pattern",
       &TForm_Main::Action_color_check_patternExecute},
      {checker, "List X-Rite 24 colors info", "Action_get_colorcheck_by_number",
       &TForm_Main::Action_get_colorcheck_by_numberExecute},
      {checker, "fine x-rite Pattern position", "finexritePatternposition1",
       &TForm_Main::finexritePatternposition1Click, QKeySequence(Qt::CTRL | Qt::Key_F1)},
      {checker, "Delta_E_calculateion (x-rite ColorChecker chart)", "Action_delta_E_calculateion",
       &TForm_Main::Action_delta_E_calculateionExecute, QKeySequence(Qt::CTRL | Qt::Key_X)},
      {checker, "Save delta color result in inf file", kSaveResultItem, nullptr, {}, {}, true, true},
      {draw, "Ref pattern0 (x-rite color-checker) form ini to image1", "Loadpattern0forminitoimage11",
       &TForm_Main::Loadpattern0forminitoimage11Click},
      {draw, "Ref pattern1 form ini to image1", "Loadpattern1formini1", &TForm_Main::Loadpattern1formini1Click},
      {draw, "Ref pattern2 form ini to image1", "Loadpattern2formini1", &TForm_Main::Loadpattern2formini1Click},
      {"Help", "draw X-Rite ColorChecker", "debuginfo1", &TForm_Main::debuginfo1Click},
  };
}

// ---------------------------------------------------------------- reference charts

namespace {

// The crop pane and the mask pane take the main image's size, then |target|
// gets the reference chart of |section|.
void PaintReferencePattern(TForm_Main& w, ImagePane& target, const QString& section) {
  const QSize size = w.Image1->Buffer().size();
  ResizeBuffer(*w.Snipview, size, clBlack);
  ResizeBuffer(*w.Image2, size, clWhite);
  if (DrawRefChart(target, w.SettingsPath, section, w)) w.Append("done");
}

}  // namespace

void TForm_Main::Action_color_check_patternExecute() { PaintReferencePattern(*this, *Image2, kColorChecker0); }

void TForm_Main::Loadpattern0forminitoimage11Click() { PaintReferencePattern(*this, *Image1, kColorChecker0); }

void TForm_Main::Loadpattern1formini1Click() { PaintReferencePattern(*this, *Image1, kColorChecker1); }

void TForm_Main::Loadpattern2formini1Click() { PaintReferencePattern(*this, *Image1, kColorChecker2); }

void TForm_Main::Action_get_colorcheck_by_numberExecute() {
  PackedColor colour = clWhite;
  for (int n = 1; n <= kChartPatchCount; ++n) ReadRefRgb(SettingsPath, kColorChecker0, *this, n, colour);
  SelectLast();
}

void TForm_Main::debuginfo1Click() {
  // The settings file the program uses, wherever it lives.
  DrawChartOverlay(*Image1, *Image2, SettingsPath, *this);
}

// ---------------------------------------------------------------- measurement

void TForm_Main::finexritePatternposition1Click() {
  const ChartBounds bounds = FindChartBounds(*Image1);
  Append(ChartPositionLine(bounds));
  CropToPane(*Image1, *Image1, bounds.left, bounds.top, bounds.right, bounds.bottom);
  // Shows the trimmed image before going on; commands the user queued
  // meanwhile wait for their turn.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ResetMaskPane(*Image1, *Image2);
  ShowImageSize();
}

void TForm_Main::Action_delta_E_calculateionExecute() {
  const QAction* saveItem = Command(kSaveResultItem);
  const bool save = saveItem && saveItem->isChecked();
  WindowChartView view;
  view.sampleTaken = [this](const PixelBuffer& sample) {
    Snipview->SetBuffer(sample);
    Snipview->SetDisplayedSize(sample.width(), sample.height());
  };
  view.sampleTooSmall = [this](const QString& message) { prompts_->ShowError(message); };
  view.patchMeasured = [this](const ChartPatch& patch, const ColorCheckerMeasurement& m) {
    DrawPatchMarks(*Image2, patch, m.cellWidth, m.cellHeight);
  };
  MeasureColorChecker(Image1->Buffer(), SettingsPath, CurrentFileName, save, *this, view);
}
