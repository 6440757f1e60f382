// The sharpness commands: the slanted-edge SFR, the e-SFR and the
// sharpness chart window.
#include "app/sharpness/sharpness_commands.h"

#include <QAction>
#include <QEvent>
#include <QPushButton>
#include <algorithm>

#include "app/sharpness/chart_window.h"
#include "app/shell/joystick_pad.h"
#include "app/shell/workspace.h"
#include "base/numbers.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"
#include "sharpness/esfr.h"
#include "app/sharpness/sfr_pane.h"
#include "sharpness/sfr.h"

SharpnessCommands::SharpnessCommands(Workspace& workspace) : CommandSet(workspace, "SharpnessCommands") {
  Button_SFR_CALC = w_.AddButton("Button_SFR_CALC", "SFR", Call(this, &SharpnessCommands::Action_SFRExecute));
  Button_SFR_CALC->setToolTip("SFR (10~90% rising pix)");
  Button_ESFR = w_.AddButton("Button_ESFR", "e-SFR", Call(this, &SharpnessCommands::Action_ESFRExecute));
  Button_ESFR->setToolTip("e-SFR (ISO 12233)");
  Button3 = w_.AddButton("Button3", "chart", Call(this, &SharpnessCommands::Button3Click));
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
  // The first activation of the main window makes the chart window; a
  // double click on the SFR button shows it.
  w_.Window()->installEventFilter(this);
  Button_SFR_CALC->installEventFilter(this);
  w_.Hooks().measurements[MeasurementId::Sfr].rerunAfterCrop = [this] { Action_SFRExecute(); };
  w_.Hooks().measurements[MeasurementId::ESfr].rerunAfterCrop = [this] { Action_ESFRExecute(); };
}

std::vector<MenuCommand> SharpnessCommands::MenuTable() {
  const QString sharpnessTest = "Test Area > Image Inspection > Sharpness test";
  return {
      {sharpnessTest, "SFR (10~90% rising pixel)", "Action_SFR", Call(this, &SharpnessCommands::Action_SFRExecute)},
      {sharpnessTest, "Also_Mark_SFR_result_on_picture", "Also_Mark_SFR_result_on_picture", nullptr, {}, {},
       true, false},
      {sharpnessTest, "e-SFR (ISO 12233)", "Action_ESFR", Call(this, &SharpnessCommands::Action_ESFRExecute)},
      {"PopupMenu2", "SFR (10~90% rising pix)", "Action_SFR_popup", Call(this, &SharpnessCommands::Action_SFRExecute)},
      {"&Window", "FSR Chart", "FSRChart1", Call(this, &SharpnessCommands::FSRChart1Click)},
  };
}

bool SharpnessCommands::eventFilter(QObject* watched, QEvent* event) {
  if (watched == w_.Window() && event->type() == QEvent::WindowActivate) {
    w_.Window()->removeEventFilter(this);
    SharpnessChart();
  } else if (watched == Button_SFR_CALC && event->type() == QEvent::MouseButtonDblClick) {
    Button_SFR_CALCMouseDown(true);
  }
  return false;
}

TForm_chart* SharpnessCommands::SharpnessChart() {
  // Normally made at the first activation; a command that runs earlier
  // makes it then.
  if (!Form_chart) Form_chart = new TForm_chart(w_.Window());
  return Form_chart;
}

void SharpnessCommands::ShowChartWindow(bool keepKeyboard) {
  TForm_chart* chart = SharpnessChart();
  QWidget* window = w_.Window();
  const bool keep = keepKeyboard && window->isActiveWindow();
  chart->setAttribute(Qt::WA_ShowWithoutActivating, keep);
  chart->show();
  chart->raise();
  if (keep) {
    window->activateWindow();
  } else {
    chart->activateWindow();
  }
}

void SharpnessCommands::Action_SFRExecute() {
  if (!w_.CropPaneReady()) return;
  TForm_chart* chart = SharpnessChart();
  const SfrResult result = RunSfrCommand(*w_.Snipview, w_.Image1->Buffer().size(), *chart, w_);
  w_.LastMeasurement = MeasurementId::Sfr;
  w_.Chart1->setFocus();
  ShowChartWindow(true);
  // The e-SFR curve, in cycles per pixel, would squash the ESF's pixels.
  chart->SetSeriesStates(false, true, true, false, false);
  w_.SelectLast();
  // A failed run has no figure to show; its lines say why.
  if (result.rise) MarkSfrResult(*result.rise);
}

// Measures the crop pane as it stands (the e-SFR does not change it), logs
// the figures and puts the curve beside the interpreter's MTF curve.
void SharpnessCommands::Action_ESFRExecute() {
  if (!w_.CropPaneReady()) return;
  TForm_chart* chart = SharpnessChart();
  const PixelBuffer& crop = w_.Snipview->Buffer();
  const EsfrResult result = MeasureEsfr(crop, EsfrChannel::Luma);
  ReportEsfr(result, EsfrChannel::Luma, crop.size(), w_.Image1->Buffer().height(), w_);
  PlotEsfr(result, *chart);
  w_.LastMeasurement = MeasurementId::ESfr;
  w_.Chart1->setFocus();
  ShowChartWindow(true);
  chart->SetSeriesStates(false, false, false, true, true);
}

// The result label below the crop area: on the main image with a red frame
// around the area when asked for, else on the mask.
void SharpnessCommands::MarkSfrResult(double rise) {
  const int x0 = w_.CropOrigin.x();
  const int y0 = w_.CropOrigin.y();
  ImagePane* target = w_.Image2;
  const QAction* markOnPicture = w_.Command("Also_Mark_SFR_result_on_picture");
  if (markOnPicture && markOnPicture->isChecked()) {
    DrawRedRect(*w_.Image1, x0, y0, x0 + w_.CropWidth, y0 + w_.CropHeight);
    target = w_.Image1;
  }
  PaneCanvas& canvas = target->Canvas();
  canvas.font.setPointSize(std::max(w_.CropHeight / 6, 10));
  // The canvas writes text in its pen colour; the pen itself stays as it was.
  const PackedColor penColor = canvas.pen.color;
  canvas.pen.color = PackColor(255, 0, 128);
  canvas.TextOut(x0 + 2, y0 + w_.CropHeight + 2, Fmt("SFR:%3.2f", rise));
  canvas.pen.color = penColor;
}

void SharpnessCommands::Button_SFR_CALCMouseDown(bool doubleClick) {
  if (doubleClick) ShowChartWindow(false);
}

void SharpnessCommands::FSRChart1Click() { ShowChartWindow(false); }

void SharpnessCommands::Button3Click() { ShowChartWindow(false); }
