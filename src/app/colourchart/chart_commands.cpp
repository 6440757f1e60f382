// The ColorChecker commands: painting reference charts from the settings
// file, listing the reference colours, the sampling-box overlay, trimming
// the main image to the chart and measuring the chart.
#include "app/colourchart/chart_commands.h"

#include <QAction>
#include <QCoreApplication>
#include <algorithm>
#include <functional>

#include "app/shell/prompts.h"
#include "app/shell/workspace.h"
#include "app/colourchart/chart_panes.h"
#include "colourchart/chart_measurement.h"
#include "colourchart/chart_reference.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"

namespace {

// Object name of a checkable menu item that has no handler of its own;
// Action_delta_E_calculateionExecute looks it up by this name and saves the measurement only while
// it is checked, so the table entry and the lookup must use the same string.
const QString kSaveResultItem = QStringLiteral("Savedeltacolorresultininffile1");

// The pane's buffer takes the given size; what it showed stays where the two
// sizes overlap and the rest is |fill|.
void ResizeBuffer(ImagePane& pane, QSize size, PackedColor fill) {
  // A buffer of the requested size is left exactly as it is, content and format included.
  if (pane.Buffer().size() == size) return;
  // For example a 640*480 buffer resized to 800*600 keeps its 640*480 top-left block, and the new
  // right and bottom strips get |fill|; shrinking keeps only the top-left part.
  PixelBuffer resized = NewPixelBuffer(size.width(), size.height());
  resized.fill(ToQColor(fill));
  const PixelBuffer& old = pane.Buffer();
  const int w = std::min(old.width(), size.width());
  const int h = std::min(old.height(), size.height());
  // Pixels are copied only when the old buffer passes IsPixelBuffer; otherwise the new buffer is
  // all |fill|.
  if (IsPixelBuffer(old))
    for (int y = 0; y < h; ++y) std::copy_n(Row(old, y), w, Row(resized, y));
  pane.SetBuffer(std::move(resized));
}

// Adapts the measurement's view callbacks to std::function members so a command can hand in
// lambdas; each member must be set before MeasureColorChecker calls it, since calling an empty
// std::function throws std::bad_function_call.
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

// Every entry of the table becomes a menu command on the workspace when the set is created.
ChartCommands::ChartCommands(Workspace& workspace) : CommandSet(workspace, "ChartCommands") {
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
}

std::vector<MenuCommand> ChartCommands::MenuTable() {
  const QString checker = "Test Area > Image Inspection > X-rite Color Checker";
  const QString draw = "Test Area > Draw";
  return {
      {checker, "Load Ref (x-rite ColorChecker chart  to image2", "Action_color_check_pattern",
       Call(this, &ChartCommands::Action_color_check_patternExecute)},
      {checker, "List X-Rite 24 colors info", "Action_get_colorcheck_by_number",
       Call(this, &ChartCommands::Action_get_colorcheck_by_numberExecute)},
      {checker, "fine x-rite Pattern position", "finexritePatternposition1",
       Call(this, &ChartCommands::finexritePatternposition1Click), QKeySequence(Qt::CTRL | Qt::Key_F1)},
      {checker, "Delta_E_calculateion (x-rite ColorChecker chart)", "Action_delta_E_calculateion",
       Call(this, &ChartCommands::Action_delta_E_calculateionExecute), QKeySequence(Qt::CTRL | Qt::Key_X)},
      {checker, "Save delta color result in inf file", kSaveResultItem, nullptr, {}, {}, true, true},
      {draw, "Ref pattern0 (x-rite color-checker) form ini to image1", "Loadpattern0forminitoimage11",
       Call(this, &ChartCommands::Loadpattern0forminitoimage11Click)},
      {draw, "Ref pattern1 form ini to image1", "Loadpattern1formini1", Call(this, &ChartCommands::Loadpattern1formini1Click)},
      {draw, "Ref pattern2 form ini to image1", "Loadpattern2formini1", Call(this, &ChartCommands::Loadpattern2formini1Click)},
      {"Help", "draw X-Rite ColorChecker", "debuginfo1", Call(this, &ChartCommands::debuginfo1Click)},
  };
}

// ---------------------------------------------------------------- reference charts

void ChartCommands::PaintReferencePattern(ImagePane& target, const QString& section) {
  // The size comes from Image1 before anything is resized, so when |target| is Image1 the crop and
  // mask panes take its current size.
  const QSize size = w_.Image1->Buffer().size();
  // The crop pane fills new area with black and the mask pane with white.
  ResizeBuffer(*w_.Snipview, size, clBlack);
  ResizeBuffer(*w_.Image2, size, clWhite);
  // "done" is logged only when the chart was painted.
  if (DrawRefChart(target, w_.SettingsPath, section, w_)) w_.Append("done");
}

// Image2 is the mask pane, so this draws the chart over the main image instead of replacing it.
void ChartCommands::Action_color_check_patternExecute() { PaintReferencePattern(*w_.Image2, kColorChecker0); }

void ChartCommands::Loadpattern0forminitoimage11Click() { PaintReferencePattern(*w_.Image1, kColorChecker0); }

void ChartCommands::Loadpattern1formini1Click() { PaintReferencePattern(*w_.Image1, kColorChecker1); }

void ChartCommands::Loadpattern2formini1Click() { PaintReferencePattern(*w_.Image1, kColorChecker2); }

void ChartCommands::Action_get_colorcheck_by_numberExecute() {
  PackedColor colour = clWhite;
  // |colour| goes in and out of every call, so a patch with no colour keys is reported with the
  // colour of the one before it, or white for patch 1.
  for (int n = 1; n <= kChartPatchCount; ++n) ReadRefRgb(w_.SettingsPath, kColorChecker0, w_, n, colour);
  w_.SelectLast();
}

void ChartCommands::debuginfo1Click() {
  // The settings file the program uses, wherever it lives.
  DrawChartOverlay(*w_.Image1, *w_.Image2, w_.SettingsPath, w_);
}

// ---------------------------------------------------------------- measurement

void ChartCommands::finexritePatternposition1Click() {
  // FindChartBounds on the pane first turns its buffer into 24 bits, so Image1 stays 24-bit after
  // this command.
  const ChartBounds bounds = FindChartBounds(*w_.Image1);
  w_.Append(ChartPositionLine(bounds));
  // Image1 is both source and target, so the main image is replaced by the chart's bounding box.
  CropToPane(*w_.Image1, *w_.Image1, bounds.left, bounds.top, bounds.right, bounds.bottom);
  // Shows the trimmed image before going on; commands the user queued
  // meanwhile wait for their turn.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The mask is reset only after the crop so that it takes the trimmed image's size.
  ResetMaskPane(*w_.Image1, *w_.Image2);
  w_.ShowImageSize();
}

void ChartCommands::Action_delta_E_calculateionExecute() {
  const QAction* saveItem = w_.Command(kSaveResultItem);
  // A missing item counts as unchecked, so nothing is saved.
  const bool save = saveItem && saveItem->isChecked();
  // The view and its lambdas exist only for this call; each lambda captures |this| to reach the
  // workspace panes.
  WindowChartView view;
  // Each new sample replaces the crop pane's buffer and is shown at its own pixel size, so the
  // last sample taken stays visible.
  view.sampleTaken = [this](const PixelBuffer& sample) {
    w_.Snipview->SetBuffer(sample);
    w_.Snipview->SetDisplayedSize(sample.width(), sample.height());
  };
  view.sampleTooSmall = [this](const QString& message) { w_.UserPrompts().ShowError(message); };
  // Every measured patch is marked on the mask pane with the measurement's cell size, which sets
  // the frame width and the font size.
  view.patchMeasured = [this](const ChartPatch& patch, const ColorCheckerMeasurement& m) {
    DrawPatchMarks(*w_.Image2, patch, m.cellWidth, m.cellHeight);
  };
  const ColorCheckerMeasurement m =
      MeasureColorChecker(w_.Image1->Buffer(), w_.SettingsPath, w_.CurrentFileName, save, w_, view);
  // A failed save is both logged and shown in an error box; the measurement itself is not undone.
  if (!m.saveError.isEmpty()) {
    w_.Append(m.saveError);
    w_.UserPrompts().ShowError(m.saveError);
  }
}
