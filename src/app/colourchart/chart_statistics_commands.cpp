/*
 * Hooks the statistics over ColorChecker result files and the reference comparison job into the
 * workspace. The constructor registers the four-file test menu item and installs workspace hooks
 * for dropped result files and job files, and sets OpenWithDesktop to open files through
 * QDesktopServices. A statistics run writes its analysis files, lists them in the log and then
 * opens the ones that exist through OpenWithDesktop. A job run puts the reference picture in the
 * main pane and the device picture in the mask pane at matching displayed sizes.
 */
#include "app/colourchart/chart_statistics_commands.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/shell/prompts.h"
#include "base/file_access.h"
#include "base/numbers.h"
#include "base/settings_location.h"
#include "colourchart/reference_job.h"
#include "colourchart/result_statistics.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"

namespace {

// The colour-spread result looked for in the output folder after the statistics run; it is opened
// only when it exists there.
const QString kDeltaColorResultName = QStringLiteral("Delta_color_result.inf");

// The job's picture into a pane at zoom 1.0.
void ShowPicture(ImagePane& pane, PixelBuffer picture) {
  // Auto-size is on only while the buffer is set, so the pane takes the picture's own pixel size
  // and is then off again.
  pane.SetAutoSize(true);
  pane.SetBuffer(std::move(picture));
  pane.SetAutoSize(false);
}

}  // namespace

ChartStatisticsCommands::ChartStatisticsCommands(Workspace& workspace)
    : CommandSet(workspace, QStringLiteral("ChartStatisticsCommands")) {
  // The default opener; because it is a public member, tests can replace it before any command
  // runs.
  OpenWithDesktop = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
  // The workspace calls these hooks for dropped ".inf" result files and for a job file, so those
  // paths reach this set without a menu item.
  w_.Hooks().analyseResultFiles = [this](const QStringList& files) { AnalyseResultFiles(files); };
  w_.Hooks().startReferenceJob = [this](const QString& jobFile) { RunJob(jobFile); };
}

std::vector<MenuCommand> ChartStatisticsCommands::MenuTable() {
  return {
      {"Test Area > Image Inspection > X-rite Color Checker", "inf_files_analysis_test", "inffilesanalysistest1",
       Call(this, &ChartStatisticsCommands::inffilesanalysistest1Click), QKeySequence(Qt::CTRL | Qt::Key_I),
       "4 x-rite test result comparison, calc delta C"},
  };
}

QString ChartStatisticsCommands::SettingsFolder() const { return QFileInfo(w_.SettingsPath).absolutePath(); }

void ChartStatisticsCommands::ShowReadError(const KeyReadError& error) {
  // Only a field that is not a number raises an error box; other read errors show none.
  if (error.notANumber) w_.UserPrompts().ShowError(error.message);
}

void ChartStatisticsCommands::inffilesanalysistest1Click() {
  KeyReadError error;
  if (!RunResultFileTest(SettingsFolder(), w_, error)) ShowReadError(error);
  w_.SelectLast();
}

void ChartStatisticsCommands::AnalyseResultFiles(const QStringList& files) {
  w_.Append(QStringLiteral("all files are *.inf"));
  // One log line per file with its index, for example "0: C:/caps/a.inf".
  for (int i = 0; i < files.size(); ++i) w_.Append(Fmt("%1d: %s", i, qUtf8Printable(files[i])));
  // The colour spread goes beside the captures (beside the settings when
  // that folder cannot be written), the key statistics into the program's
  // folder, where the settings live (the settings folder when the program's
  // folder cannot be written).
  const QString besideFiles = QFileInfo(files.first()).absolutePath();
  const QDir folder(FolderIsWritable(besideFiles) ? besideFiles : SettingsFolder());
  const QString analysis = QDir(SettingsFolder()).filePath(kFilesAnalysisName);
  KeyReadError error;
  // Both outputs share one file name, one in the output folder and one in the settings folder; on
  // failure the log's last line is selected, the error may be shown and no file is opened.
  if (!RunResultFileStatistics(files, {folder.filePath(kFilesAnalysisName), analysis}, w_, error)) {
    w_.SelectLast();
    ShowReadError(error);
    return;
  }
  w_.Append(QStringLiteral("please check files:"));
  const QString deltaResult = folder.filePath(kDeltaColorResultName);
  // The delta result is checked on disk so the log can say it was not found instead of opening a
  // missing file.
  const bool deltaResultExists = IsRegularFile(deltaResult);
  w_.Append(deltaResultExists ? "   " + deltaResult
                              : "   " + kDeltaColorResultName + " (not found, so not opened)");
  w_.Append("   " + analysis);
  w_.SelectLast();
  if (deltaResultExists) OpenWithDesktop(deltaResult);
  // The analysis in the settings folder is opened unconditionally.
  OpenWithDesktop(analysis);
}

void ChartStatisticsCommands::RunJob(const QString& jobFile) {
  ReferenceJobPictures pictures;
  // A failed job returns before any pane is touched.
  if (!RunReferenceJob(jobFile, pictures, w_)) return;
  ShowPicture(*w_.Image1, std::move(pictures.reference));
  FitPaneInBox(*w_.Image1);
  // The mask is reset against the fitted reference before the device picture goes into Image2, so
  // the device picture is what the mask pane shows.
  ResetMaskPane(*w_.Image1, *w_.Image2);
  ShowPicture(*w_.Image2, std::move(pictures.dut));
  // Image2 takes Image1's displayed size, so both pictures show at the same scale one over the
  // other.
  w_.Image2->SetDisplayedSize(w_.Image1->DisplayedWidth(), w_.Image1->DisplayedHeight());
  w_.ShowImageSize();
}
