#pragma once

#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"

class QPushButton;

// The sharpness commands that find where a chart lies (the centre of the
// box of slanted edges, the busiest neutral window, the strong steps of the
// image) and the chromatic aberration of one edge.
class TargetCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit TargetCommands(Workspace& workspace);

  void Button6Click();  // "SFR_box_center"
  void Button7Click();  // "Search_Iden_Mark"
  void Action_Peak_edge_detectExecute();
  void Action_Chromatic_AberrationExecute();

  // ---- controls (designer names)
  QPushButton* Button6 = nullptr;
  QPushButton* Button7 = nullptr;
  QPushButton* Button_Peak_search = nullptr;
  QPushButton* Button_Chromatic_Aberration = nullptr;

 private:
  std::vector<MenuCommand> MenuTable();
};
