#pragma once

#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"

class QPushButton;
class TForm_chart;

// The sharpness commands: the slanted-edge SFR, the e-SFR and the sharpness
// chart window, which the chart is made for at the window's first
// activation.
class SharpnessCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit SharpnessCommands(Workspace& workspace);

  // The chart window; made now if the window was not activated yet.
  TForm_chart* SharpnessChart();
  // Shows the chart window in front. With |keepKeyboard| the main window
  // keeps the keyboard when it has it, so that the crop area can be moved
  // on at once; otherwise the chart window becomes the active one.
  void ShowChartWindow(bool keepKeyboard);

  void Action_SFRExecute();
  void Action_ESFRExecute();
  void Button_SFR_CALCMouseDown(bool doubleClick);
  void FSRChart1Click();
  void Button3Click();

  // ---- controls (designer names)
  QPushButton* Button_SFR_CALC = nullptr;
  QPushButton* Button_ESFR = nullptr;
  QPushButton* Button3 = nullptr;
  TForm_chart* Form_chart = nullptr;  // made at the first activation

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<MenuCommand> MenuTable();
  void MarkSfrResult(double rise);

};
