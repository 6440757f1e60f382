#pragma once

#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"

class TForm_gamma_side_by_side;

// The gamma comparison: the window that shows the crop region before and
// after a gamma picked with its slider, follows every crop commit while it
// is visible, and applies the gamma to the main image or the mask.
class GammaCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit GammaCommands(Workspace& workspace);

  void GammaSideBySide1Click();
  void Button1Click();
  void Button2Click();

  // ---- state
  TForm_gamma_side_by_side* Form_gamma_side_by_side = nullptr;  // made at the first menu command

 private:
  std::vector<MenuCommand> MenuTable();
  void FollowCropCommit();
};
