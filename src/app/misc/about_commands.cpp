// The about box of the Help menu and the online documentation page.
#include "app/misc/about_commands.h"

#include <QCoreApplication>
#include <QDesktopServices>

#include "app/misc/about_box.h"
#include "app/shell/workspace.h"
#include "update/update_check.h"

std::vector<MenuCommand> AboutCommands::MenuTable() {
  // Both entries go into the Help menu, with handlers bound to this command set.
  return {
      {"Help", "Online Infomatioon", "Action_online_infomatioon",
       Call(this, &AboutCommands::Action_online_infomatioonExecute)},
      {"Help", "About", "Action_About", Call(this, &AboutCommands::Action_AboutExecute)},
  };
}

AboutCommands::AboutCommands(Workspace& workspace) : CommandSet(workspace, "AboutCommands") {
  OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
}

TAboutBox& AboutCommands::AboutBox() {
  // The box is built once with the settings read at that moment; later edits to the settings file
  // do not reach it. Its parent is the main window, which frees it, and its update check starts
  // with this first About.
  if (!aboutBox_) {
    TAboutBox::Options options;
    options.executablePath = QCoreApplication::applicationFilePath();
    options.settings = ReadUpdateSettings(w_.SettingsPath);
    aboutBox_ = new TAboutBox(options, w_.UserPrompts(), &w_, w_.Window());
  }
  return *aboutBox_;
}

void AboutCommands::Action_AboutExecute() { AboutBox().exec(); }

void AboutCommands::Action_online_infomatioonExecute() {
  // The settings are read again at each call, so a changed documentation page takes effect without
  // a restart.
  const QString page = ReadUpdateSettings(w_.SettingsPath).documentationPage;
  if (page.isEmpty()) {
    w_.Append("No online documentation page configured.");
    return;
  }
  if (!IsWebAddress(page)) {
    w_.Append("Not opened, not a web address: " + page);
    return;
  }
  OpenUrl(QUrl(page));
}
