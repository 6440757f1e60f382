#include "base/settings_location.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

SettingsFiles LocateSettingsFiles(const QString& executablePath, bool executableFolderWritable,
                                  const QString& userConfigFolder) {
  if (executableFolderWritable) return {executablePath + ".ini", executablePath + ".ReOpen"};
  const QDir folder(userConfigFolder);
  return {folder.filePath("snipview.ini"), folder.filePath("snipview.ReOpen")};
}

SettingsFiles ProgramSettingsFiles(const QString& executablePath) {
  const bool besideWritable = FolderIsWritable(QFileInfo(executablePath).absolutePath());
  const QString configFolder =
      QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath("Snipview");
  if (!besideWritable) QDir().mkpath(configFolder);
  return LocateSettingsFiles(executablePath, besideWritable, configFolder);
}

bool FolderIsWritable(const QString& folder) {
  QTemporaryFile probe(QDir(folder).filePath(".snipview-write-test-XXXXXX"));
  return probe.open();
}
