#pragma once

#include <QUrl>
#include <functional>
#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"

class TAboutBox;

// The Help menu's about box, which the window creates once and keeps, and
// its online documentation page.
class AboutCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit AboutCommands(Workspace& workspace);

  void Action_AboutExecute();
  void Action_online_infomatioonExecute();
  // The kept about box, created at the first call.
  TAboutBox& AboutBox();

  // Opens a web address; tests record it instead.
  std::function<bool(const QUrl&)> OpenUrl;

 private:
  std::vector<MenuCommand> MenuTable();
  TAboutBox* aboutBox_ = nullptr;
};
