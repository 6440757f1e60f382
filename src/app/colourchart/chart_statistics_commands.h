#pragma once

#include <QStringList>
#include <functional>
#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"

struct KeyReadError;

// Statistics over the ColorChecker result files of several captures (the
// fixed four-file test and dropped ".inf" files) and the reference
// comparison job started by an ".ini" job file.
class ChartStatisticsCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit ChartStatisticsCommands(Workspace& workspace);

  void inffilesanalysistest1Click();
  // Three or more dropped result files.
  void AnalyseResultFiles(const QStringList& files);
  // A job file given as an argument or dropped.
  void RunJob(const QString& jobFile);

  // Opens a file with the desktop's program for it; tests record instead.
  std::function<void(const QString& path)> OpenWithDesktop;

 private:
  std::vector<MenuCommand> MenuTable();
  // The folder of the analysis files the program keeps for itself: the one
  // of the settings file.
  QString SettingsFolder() const;
  // A field that is no number is also shown in an error box.
  void ShowReadError(const KeyReadError& error);
};
