/*
 * Picks where settings, recent files and shipped data live. ProgramSettingsFiles probes the
 * executable's folder by creating a file there, makes the user configuration folder only when that
 * probe fails, and leaves the building of the paths to LocateSettingsFiles.
 */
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

QString ProgramDataFile(const QString& executableFolder, const QString& relativePath) {
  const QDir folder(executableFolder);
  const QString beside = folder.filePath(relativePath);
  // cleanPath folds the "..": from /usr/bin, "a.html" becomes /usr/share/snipview/a.html.
  const QString installed = QDir::cleanPath(folder.filePath("../share/snipview/" + relativePath));
  for (const QString& candidate : {beside, installed})
    if (QFileInfo::exists(candidate)) return candidate;
  return beside;
}
