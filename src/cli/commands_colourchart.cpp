/*
 * Commands for colour charts: measuring a ColorChecker in an image for Delta E00/C00 and
 * optionally writing its .inf result file, finding the chart's frame, painting a reference chart
 * from the settings, statistics over several result files, and the reference comparison job. The
 * chart commands take their settings from ChartSettingsFile: --settings used as it is, or the
 * program's file topped up with the shipped chart sections. CliChartView passes the measurement's
 * too-small messages into the same StringListLog, so they appear among the logged lines. Each
 * command returns the logged lines and JSON values, and fails through ok and failure rather than
 * by throwing.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "base/error.h"
#include "base/file_access.h"
#include "base/ini_file.h"
#include "base/numbers.h"
#include "cli/cli.h"
#include "colourchart/chart_measurement.h"
#include "colourchart/chart_reference.h"
#include "colourchart/default_settings.h"
#include "colourchart/reference_job.h"
#include "colourchart/result_statistics.h"
#include "imaging/image_file.h"
#include "imaging/buffer_ops.h"
#include "base/settings_location.h"

namespace {

// The program's settings file, found as the program finds it: "snipview.ini"
// beside the executables, or in the user's configuration folder when that
// folder cannot be written. Like the program at its start, the tool first
// adds the shipped chart sections the file lacks.
QString ProgramSettingsFile() {
  const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("snipview");
  const QString path = ProgramSettingsFiles(program).settingsPath;
  // A failure to add the sections is not fatal, so a read-only or missing file still reaches the
  // measurement.
  try {
    AddMissingChartSections(path);
  } catch (const SnipviewError&) {
    // Read what is there; a missing file shows in the result lines.
  }
  return path;
}

// The settings the chart commands read: --settings FILE as it is, which must
// exist, or the program's settings file.
QString ChartSettingsFile(const CliRequest& request) {
  if (request.settingsFile.isEmpty()) return ProgramSettingsFile();
  // A missing file is told apart from other non-regular kinds, so that it gets the plain "not
  // found" message.
  const FileKind kind = KindOfFile(request.settingsFile);
  if (kind == FileKind::Missing)
    throw CliUsageError("settings file \"" + request.settingsFile + "\" not found");
  if (kind != FileKind::Regular)
    throw CliUsageError("settings file \"" + request.settingsFile + "\": " + NotRegularFileReason(kind));
  return request.settingsFile;
}


nlohmann::ordered_json BoundsValues(const ChartBounds& b) {
  return {{"left", b.left}, {"top", b.top}, {"right", b.right}, {"bottom", b.bottom}};
}

// Only SampleTooSmall reaches the log. The sample picture and per-patch callbacks are dropped,
// because the patch figures come from the returned measurement.
class CliChartView : public ChartMeasurementView {
 public:
  explicit CliChartView(ResultLog& log) : log_(log) {}
  void SampleTaken(const PixelBuffer&) override {}
  // The window shows this in a message box; here it goes between the lines.
  void SampleTooSmall(const QString& message) override { log_.Append(message); }
  void PatchMeasured(const ChartPatch&, const ColorCheckerMeasurement&) override {}

 private:
  ResultLog& log_;
};

// average, snr and lab are null unless the patch was measured; reference is null when the patch
// has none; E00 and C00 go through NumberOrNull.
nlohmann::ordered_json PatchJson(const ChartPatch& p) {
  const auto ifMeasured = [&](const nlohmann::ordered_json& value) {
    return p.measured ? value : nlohmann::ordered_json();
  };
  return {{"n", p.n},
          {"box", {p.x1, p.y1, p.x2, p.y2}},
          {"measured", p.measured},
          {"average", ifMeasured(ChannelJson(p.average))},
          {"snr", ifMeasured(ChannelJson(p.snr))},
          {"lab", ifMeasured(LabJson(p.lab))},
          {"reference", p.reference ? LabJson(*p.reference) : nlohmann::ordered_json()},
          {"E00", NumberOrNull(p.e00)},
          {"C00", NumberOrNull(p.c00)}};
}

CliResult ColorChecker(const CliRequest& request) {
  const QString imageFile = request.arguments.at(0);
  const PixelBuffer picture = ReadInputImage(imageFile);
  const bool save = !request.HasOption("--no-save");
  // The result file's path is checked before any measuring, so an unwritable IMAGE.inf stops the
  // run early.
  if (save) RequireOutputFile(ColorCheckerResultFile(imageFile));
  // With --crop the crop pane becomes the main image, as "clone Snipview to
  // Image1" does in the window.
  PixelBuffer main = CropPaneOf(request, picture);
  const QString settings = ChartSettingsFile(request);

  CliResult result;
  StringListLog log;
  // Position-finding runs on the cropped main image before measuring, and its line comes first in
  // the log.
  if (request.HasOption("--trim")) {
    // "fine x-rite Pattern position" first.
    const ChartBounds bounds = FindChartBounds(main);
    log.Append(ChartPositionLine(bounds));
    result.values["bounds"] = BoundsValues(bounds);
    PixelBuffer trimmed = CropBuffer(main, bounds.left, bounds.top, bounds.right, bounds.bottom);
    // The bounds are still logged and reported when the crop gives a null buffer; the untrimmed
    // image is then measured.
    if (!trimmed.isNull()) main = std::move(trimmed);
  }
  CliChartView view(log);
  try {
    const ColorCheckerMeasurement m =
        MeasureColorChecker(main, settings, QFileInfo(imageFile).absoluteFilePath(), save, log, view);
    // A failed measurement or a result file that could not be written fails
    // the run; the reason goes to stderr.
    result.ok = m.Succeeded() && m.saveError.isEmpty();
    // On success the failure text is the save error, which is empty when the file was written;
    // otherwise it is the measurement's own failure. For example, success with a save error "disk
    // full" gives ok false and failure "disk full".
    result.failure = m.Succeeded() ? m.saveError : m.failure;
    if (!m.warning.isEmpty()) result.report << m.warning;
    // A result file that was due but not written is null; "" when none was due.
    const bool written = m.resultFile.isEmpty() || result.ok;
    result.values["resultFile"] = written ? nlohmann::ordered_json(m.resultFile.toStdString())
                                          : nlohmann::ordered_json(nullptr);
    result.values["E00_avg"] = NumberOrNull(m.averageE00);
    result.values["C00_avg"] = NumberOrNull(m.averageC00);
    auto& patches = result.values["patches"] = nlohmann::ordered_json::array();
    for (const ChartPatch& p : m.patches) patches.push_back(PatchJson(p));
  } catch (const SettingsError&) {
    throw;
  } catch (const SnipviewError& error) {
    // The lines logged up to the failure stay in the output.
    log.Append(error.Message());
    result.ok = false;
    result.failure = error.Message();
  }
  result.lines = log.Lines();
  return result;
}

// Gives the same position line that --trim logs before a colorchecker measurement.
CliResult ChartBoundsCommand(const CliRequest& request) {
  const PixelBuffer main = CropPaneOf(request, ReadInputImage(request.arguments.at(0)));
  const ChartBounds bounds = FindChartBounds(main);
  CliResult result;
  result.lines << ChartPositionLine(bounds);
  result.values = BoundsValues(bounds);
  return result;
}

CliResult DrawReference(const CliRequest& request) {
  // Both sizes must be at least 1, with no upper bound here; an allocation that fails is caught
  // below.
  const int width = IntegerArgument(request, 0, "WIDTH", 1);
  const int height = IntegerArgument(request, 1, "HEIGHT", 1);
  const QString out = request.arguments.at(2);
  RequireOutputFile(out);
  const QString settings = ChartSettingsFile(request);
  const QString section = request.HasOption("--section") ? request.Option("--section") : kColorChecker0;
  // The section is checked before the image is allocated, so a wrong --section fails as usage.
  if (!IniFile(settings).SectionExists(section))
    throw CliUsageError("no section [" + section + "] in the settings file \"" + settings + "\"");
  PixelBuffer chart = NewPixelBuffer(width, height);
  if (chart.isNull()) throw CliUsageError(Fmt("cannot make an image of %d x %d pixels", width, height));

  CliResult result;
  StringListLog log;
  // When drawing fails, no file is written and the logged lines explain why; failure stays empty.
  result.ok = DrawRefChart(chart, settings, section, log);
  if (result.ok) {
    result.report << WriteOutputImage(out, chart, 100);
    log.Append("done");
    // The geometry is read back from the same section and size after drawing, to report the grid
    // that was used.
    const RefChartGeometry g = ReadRefChartGeometry(settings, section, width, height);
    result.values = {{"file", out.toStdString()},
                     {"columns", g.columns},
                     {"rows", g.rows},
                     {"gap", g.gap},
                     {"cellWidth", g.cellWidth},
                     {"cellHeight", g.cellHeight}};
  }
  result.lines = log.Lines();
  return result;
}

CliResult ResultFileStatistics(const CliRequest& request) {
  // Every input is checked before any is read, and the first unreadable one throws.
  for (const QString& file : request.arguments) {
    if (!IsRegularFile(file)) throw CliUsageError("cannot read \"" + file + "\": " + NotRegularFileReason(KindOfFile(file)));
  }
  const QString out = request.Option("--out");
  if (!out.isEmpty()) RequireOutputFile(out);
  StringListLog log;
  KeyReadError error;
  CliResult result;
  result.ok = RunResultFileStatistics(request.arguments, {out, out}, log, error);
  // The last logged line is taken as the reason; error's message is used only when nothing was
  // logged.
  if (!result.ok) result.failure = log.Lines().isEmpty() ? error.message : log.Lines().last();
  if (result.ok && !out.isEmpty()) result.values = {{"file", out.toStdString()}};
  result.lines = log.Lines();
  return result;
}

CliResult ReferenceJob(const CliRequest& request) {
  const QString job = request.arguments.at(0);
  if (!IsRegularFile(job)) throw CliUsageError("cannot read \"" + job + "\": " + NotRegularFileReason(KindOfFile(job)));
  // value(1) gives an empty string when OUT is absent; then the job runs, but no picture is
  // composed or written.
  const QString out = request.arguments.value(1);
  if (!out.isEmpty()) RequireOutputFile(out);
  StringListLog log;
  ReferenceJobPictures pictures;
  CliResult result;
  result.ok = RunReferenceJob(job, pictures, log);
  if (!result.ok) {
    result.failure = log.Lines().isEmpty() ? QStringLiteral("the job has no section \"result\"") : log.Lines().last();
  } else if (!out.isEmpty()) {
    // The comparison picture is composed only after a successful job, and only when OUT was given.
    result.report << WriteOutputImage(out, ComposeReferenceJob(pictures), 100);
    result.values = {{"file", out.toStdString()}};
  }
  result.lines = log.Lines();
  return result;
}

}  // namespace

// inf-stats takes from 1 to 100000 result files; job takes a job file and an optional OUT.
std::vector<CliCommand> ColourChartCliCommands() {
  return {
      {"colorchecker", "[--no-save] [--trim] IMAGE",
       "Delta E00/C00 of a chart filling the image (--trim: find it first); IMAGE.inf unless --no-save",
       1, 1, {"--no-save", "--trim"}, {}, ColorChecker},
      {"chart-bounds", "IMAGE", "the \"position:[...]\" line of the chart's frame in the image", 1, 1, {}, {},
       ChartBoundsCommand},
      {"draw-reference", "[--section NAME] WIDTH HEIGHT OUT",
       "paints a reference chart of the settings (\"color checker0\") into an image file", 3, 3,
       {}, {"--section"}, DrawReference},
      {"inf-stats", "[--out FILE] FILE.inf...",
       "colour spread and SNR statistics over the result files of several captures; --out: the analysis file",
       1, 100000, {}, {"--out"}, ResultFileStatistics},
      {"job", "JOB.ini [OUT.png]",
       "the reference comparison job; OUT: the reference with the DUT image and its values over it", 1, 2, {}, {},
       ReferenceJob},
  };
}
