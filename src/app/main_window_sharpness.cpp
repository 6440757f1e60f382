// Sharpness commands of the main window: the slanted-edge SFR and the
// sharpness chart window.
#include <QAction>
#include <QEvent>
#include <QPushButton>
#include <algorithm>

#include "app/joystick_pad.h"
#include "app/main_window.h"
#include "base/numbers.h"
#include "imaging/image_pane.h"
#include "imaging/pane_ops.h"
#include "sharpness/chart_window.h"
#include "sharpness/sfr.h"

namespace {

// Watches the main window for its first activation, which creates the
// chart window, and the SFR button for double clicks.
class SharpnessEvents : public QObject {
 public:
  SharpnessEvents(TForm_Main* window, QPushButton* sfrButton) : QObject(window), window_(window) {
    window->installEventFilter(this);
    sfrButton->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::WindowActivate) {
      window_->removeEventFilter(this);
      window_->SharpnessChart();
    } else if (watched != window_ && event->type() == QEvent::MouseButtonDblClick) {
      window_->Button_SFR_CALCMouseDown(true);
    }
    return false;
  }

 private:
  TForm_Main* window_;
};

// Shows the chart window in front. The measurement commands leave the
// keyboard with |keeper| (the main window, whose crop-position pad they
// focus), so that the crop area can be moved on at once; the commands that
// only show the window make it the active one.
void ShowChartWindow(TForm_chart* chart, QWidget* keeper = nullptr) {
  const bool keep = keeper && keeper->isActiveWindow();
  chart->setAttribute(Qt::WA_ShowWithoutActivating, keep);
  chart->show();
  chart->raise();
  if (keep) {
    keeper->activateWindow();
  } else {
    chart->activateWindow();
  }
}

}  // namespace

std::vector<MenuCommand> SharpnessMenuCommands() {
  const QString sharpnessTest = "Test Area > Image Inspection > Sharpness test";
  return {
      {sharpnessTest, "SFR (10~90% rising pixel)", "Action_SFR", &TForm_Main::Action_SFRExecute},
      {sharpnessTest, "Also_Mark_SFR_result_on_picture", "Also_Mark_SFR_result_on_picture", nullptr, {}, {},
       true, false},
      {"PopupMenu2", "SFR (10~90% rising pix)", "Action_SFR_popup", &TForm_Main::Action_SFRExecute},
      {"&Window", "FSR Chart", "FSRChart1", &TForm_Main::FSRChart1Click},
  };
}

void TForm_Main::BuildSharpnessControls() {
  Button_SFR_CALC = AddButton("Button_SFR_CALC", "SFR", &TForm_Main::Action_SFRExecute);
  Button_SFR_CALC->setToolTip("SFR (10~90% rising pix)");
  Button3 = AddButton("Button3", "chart", &TForm_Main::Button3Click);
  new SharpnessEvents(this, Button_SFR_CALC);
  Hooks().measurements["Button_SFR_CALC"].rerunAfterCrop = [this] { Action_SFRExecute(); };
}

TForm_chart* TForm_Main::SharpnessChart() {
  // Normally made at the first activation; a command that runs earlier
  // makes it then.
  if (!Form_chart) Form_chart = new TForm_chart(this);
  return Form_chart;
}

void TForm_Main::Action_SFRExecute() {
  TForm_chart* chart = SharpnessChart();
  const SfrCommandResult result = RunSfrCommand(*Snipview, Image1->Buffer().size(), *chart, *this);
  LastMeasurement = "Button_SFR_CALC";
  Chart1->setFocus();
  ShowChartWindow(chart, this);
  chart->SetSeriesStates(false, true, true, false);
  SelectLast();

  // The result label below the crop area: on the main image with a red
  // frame around the area when asked for, else on the mask. A failed run
  // has no figure to show; its lines say why.
  if (!result.rise) return;
  const int x0 = CropOrigin.x();
  const int y0 = CropOrigin.y();
  ImagePane* target = Image2;
  const QAction* markOnPicture = Command("Also_Mark_SFR_result_on_picture");
  if (markOnPicture && markOnPicture->isChecked() && *result.rise > 0) {
    DrawRedRect(*Image1, x0, y0, x0 + CropWidth, y0 + CropHeight);
    target = Image1;
  }
  PaneCanvas& canvas = target->Canvas();
  canvas.font.setPointSize(std::max(CropHeight / 6, 10));
  // The canvas writes text in its pen colour; the pen itself stays as it was.
  const PackedColor penColor = canvas.pen.color;
  canvas.pen.color = PackColor(255, 0, 128);
  canvas.TextOut(x0 + 2, y0 + CropHeight + 2, Fmt("SFR:%3.2f", *result.rise));
  canvas.pen.color = penColor;
}

void TForm_Main::Button_SFR_CALCMouseDown(bool doubleClick) {
  if (doubleClick) ShowChartWindow(SharpnessChart());
}

void TForm_Main::FSRChart1Click() { ShowChartWindow(SharpnessChart()); }

void TForm_Main::Button3Click() { ShowChartWindow(SharpnessChart()); }
