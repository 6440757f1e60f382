#pragma once

#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"

class BlemishCommands;
class QPushButton;
struct MaskMenuEntry;

// The 3 x 3 mask commands of "Test Area > Mask" (smoothing, sharpening and
// edge masks from the main image) and the Sobel operator, whose threshold
// is the blemish track bar's position.
class MaskCommands : public CommandSet {
  Q_OBJECT
 public:
  MaskCommands(Workspace& workspace, BlemishCommands& blemish);

  // Runs one command of the mask menu.
  void RunMask(const MaskMenuEntry& entry);
  void Button_Sobel_OperatorClick();

  QPushButton* Button_Sobel_Operator = nullptr;

 private:
  BlemishCommands& blemish_;
};
