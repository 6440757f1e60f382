#pragma once

#include <QString>

// The settings file and the recent-files file.
struct SettingsFiles {
  QString settingsPath;
  QString recentFilesPath;
};

// Beside the executable (its path + ".ini" and + ".ReOpen") when that folder
// can be written; otherwise "snipview.ini" and "snipview.ReOpen" in
// |userConfigFolder|, as for an installed program.
SettingsFiles LocateSettingsFiles(const QString& executablePath, bool executableFolderWritable,
                                  const QString& userConfigFolder);

// The files of the program whose executable is |executablePath|, the
// user's configuration folder ("~/.config/Snipview", made when needed)
// standing in for an executable folder that cannot be written.
SettingsFiles ProgramSettingsFiles(const QString& executablePath);

// True when a file can be created in the folder (tried, not guessed from the
// permission bits, which say nothing when running as root).
bool FolderIsWritable(const QString& folder);

// The file |relativePath| among the data the program ships ("help/page_7.html"):
// beside the executable, as in the build folder, or in "../share/snipview"
// from the executable's folder, as installed. The first that exists; the
// place beside the executable when neither does.
QString ProgramDataFile(const QString& executableFolder, const QString& relativePath);
