// snipview-cli commands of the about box: the online update check.
#include <QCoreApplication>
#include <QDir>

#include "base/settings_location.h"
#include "cli/cli.h"
#include "update/update_check.h"

namespace {

// Puts the program name, local version and build date in the lines first, so they appear even when
// the check fails. The update folder comes from --base, or else from the web folder in the
// settings file given by --settings or found for the program.
CliResult RunUpdateCheck(const CliRequest& request) {
  const QString settingsPath =
      !request.settingsFile.isEmpty()
          ? request.settingsFile
          : ProgramSettingsFiles(QDir(QCoreApplication::applicationDirPath()).filePath("snipview")).settingsPath;
  // The program's update folder is the window program's, "snipview".
  const QString base = request.HasOption("--base")
                           ? request.Option("--base")
                           : UpdateBaseAddress(ReadUpdateSettings(settingsPath).webFolder, "snipview");
  CliResult result;
  result.lines << "snipview"
               << "Ver: " + LocalVersion() + ", Released on " + BuildDate().toString(QStringLiteral("yyyy/MM/dd"));
  result.values["version"] = LocalVersion().toStdString();
  // With no folder from either source there is nothing to check, and the run fails naming the
  // settings key to fill in.
  if (base.isEmpty()) {
    result.lines << kNoUpdateLocation;
    result.ok = false;
    result.failure = "no web folder in the settings (section \"Update\", key \"web_folder\") and no --base";
    return result;
  }
  // A base without a trailing slash gets one appended before the check, so it is treated as a
  // folder.
  const UpdateCheck check = CheckForUpdate(base.endsWith('/') ? base : base + '/', LocalVersion());
  result.lines << UpdateCheckLines(check);
  // Success means an index was read; otherwise the check's problem becomes the failure and no
  // online fields are written.
  result.ok = check.index.has_value();
  if (!result.ok) {
    result.failure = check.problem;
    return result;
  }
  result.values["file_name"] = check.index->fileName.toStdString();
  result.values["online_version"] = check.index->version.toStdString();
  result.values["website"] = check.index->website.toStdString();
  // True when CompareVersions of the local and the online version is negative.
  result.values["newer"] = CompareVersions(LocalVersion(), check.index->version) < 0;
  return result;
}

}  // namespace

std::vector<CliCommand> UpdateCliCommands() {
  return {
      {"update-check", "", "check the update folder (--base URL: the folder that holds index.json) for a newer version",
       0, 0, {}, {"--base"}, RunUpdateCheck},
  };
}
