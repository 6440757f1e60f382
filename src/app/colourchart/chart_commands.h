#pragma once

#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"

class ImagePane;

// The ColorChecker commands: painting reference charts from the settings
// file, listing the reference colours, the sampling-box overlay, trimming
// the main image to the chart and measuring the chart.
class ChartCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit ChartCommands(Workspace& workspace);

  void Action_color_check_patternExecute();
  void Loadpattern0forminitoimage11Click();
  void Loadpattern1formini1Click();
  void Loadpattern2formini1Click();
  void Action_get_colorcheck_by_numberExecute();
  void debuginfo1Click();
  void finexritePatternposition1Click();
  void Action_delta_E_calculateionExecute();

 private:
  std::vector<MenuCommand> MenuTable();
  // The crop pane and the mask pane take the main image's size, then
  // |target| gets the reference chart of |section|.
  void PaintReferencePattern(ImagePane& target, const QString& section);

};
