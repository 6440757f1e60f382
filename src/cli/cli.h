#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "base/error.h"
#include "colour/colour_types.h"
#include "imaging/pixel_buffer.h"

// What one invocation of snipview-cli asks for, options already parsed.
struct CliRequest {
  QString command;
  QStringList arguments;          // positional arguments after the command
  std::optional<QRect> crop;      // --crop X,Y,W,H (W, H may be negative)
  QString settingsFile;           // --settings FILE, empty when not given
  bool json = false;              // --json
  std::map<QString, QString> options;  // the command's own options ("" for flags)

  bool HasOption(const QString& name) const { return options.count(name) > 0; }
  QString Option(const QString& name) const;
};

// What a command produced: the lines the window would append to the result
// log, whether the measurement succeeded (and if not, why), and its figures
// as numbers.
struct CliResult {
  bool ok = true;
  QString failure;  // why the measurement failed; goes to stderr
  QStringList lines;
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  QStringList report;  // lines for stderr beside the output (a batch's summary)
};

// Bad usage or an input that cannot be read: exit status 2, message on stderr.
class CliUsageError : public SnipviewError {
 public:
  using SnipviewError::SnipviewError;
};

struct CliCommand {
  QString name;
  QString arguments;   // e.g. "IMAGE", shown by --help
  QString summary;     // one line for --help
  int minArguments = 0;
  int maxArguments = 0;
  QStringList flagOptions;   // the command's own options without a value
  QStringList valueOptions;  // the command's own options with a value
  std::function<CliResult(const CliRequest&)> run;
};

// The command table: every command of every subsystem, in the order --help
// lists them.
const std::vector<CliCommand>& AllCliCommands();

// Runs snipview-cli with the arguments after the program name; returns the
// exit status: 0 success, 1 a measurement that ran and failed, 2 bad usage or
// unreadable input.
int RunCli(const QStringList& arguments, QTextStream& out, QTextStream& err);

// Parses a command line as snipview-cli does (COMMAND, its arguments and
// options in any order) and runs the command. CliUsageError for bad usage or
// unreadable input; a failed measurement is a result with ok false.
CliResult RunCommandLine(const QStringList& arguments);

// Checks a command line as RunCommandLine would parse it, without running
// it; CliUsageError when it is not one.
void CheckCommandLine(const QStringList& arguments);

// Reads the bytes of a batch plan as `batch` does, with image paths relative
// to |folder|, without running it; CliUsageError naming the place of a
// fault.
void CheckBatchPlan(const QByteArray& bytes, const QString& folder);

// While one lives, ReadInputImage gives its picture for its file name
// without reading the file again (a batch measures one image many times).
class PreloadedImage {
 public:
  PreloadedImage(const QString& fileName, const PixelBuffer& image);
  ~PreloadedImage();
  PreloadedImage(const PreloadedImage&) = delete;
  PreloadedImage& operator=(const PreloadedImage&) = delete;

  static const PixelBuffer* Find(const QString& fileName);

 private:
  QString fileName_;
  PixelBuffer image_;
};

// --- helpers for the commands -------------------------------------------

// Reads an image file as a 24-bit buffer; CliUsageError when it is missing,
// not a regular file (said what it is), or cannot be decoded.
PixelBuffer ReadInputImage(const QString& fileName);

// CliUsageError unless the name is a regular file or a new path: a folder,
// FIFO, device or socket is never written to or replaced.
void RequireOutputFile(const QString& fileName);

// The crop pane of a request: the --crop rectangle of the image, exactly as
// after a commit in the window, or the whole image without --crop.
// CliUsageError when the rectangle reaches outside the image.
PixelBuffer CropPaneOf(const CliRequest& request, const PixelBuffer& image);

// The crop area of a request as a rectangle with positive sides (the whole
// image without --crop); CliUsageError as for CropPaneOf.
QRect CropAreaOf(const CliRequest& request, const PixelBuffer& image);

// Writes an output image (WritePixelBuffer) and returns the notes for
// stderr: a name whose extension names no image format is written as a
// Windows bitmap, which is said.
QStringList WriteOutputImage(const QString& fileName, const PixelBuffer& image, int jpegQuality);

// A positional argument as a 32-bit integer within |low|..|high|;
// CliUsageError naming it and its range otherwise.
int IntegerArgument(const CliRequest& request, int index, const char* name,
                    int low = std::numeric_limits<int>::min(), int high = std::numeric_limits<int>::max());

// A figure that may not have been found: null then.
nlohmann::ordered_json NumberOrNull(const std::optional<double>& value);

// The figures of a colour as JSON members.
nlohmann::ordered_json LabJson(const TCIE_Lab& lab);
nlohmann::ordered_json ChannelJson(const TRGBGray_double& values);

// The commands of each subsystem.
std::vector<CliCommand> ImagingCliCommands();
std::vector<CliCommand> ColourCliCommands();
std::vector<CliCommand> SharpnessCliCommands();
std::vector<CliCommand> ColourChartCliCommands();
std::vector<CliCommand> MtfCliCommands();
std::vector<CliCommand> RegionsCliCommands();
std::vector<CliCommand> GeometryCliCommands();
std::vector<CliCommand> BatchCliCommands();
std::vector<CliCommand> CameraCliCommands();
std::vector<CliCommand> UpdateCliCommands();
std::vector<CliCommand> PatternsCliCommands();
std::vector<CliCommand> UniformityCliCommands();
