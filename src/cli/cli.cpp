/*
 * Parses a snipview-cli command line into a request, runs the command it names from a table built
 * from every subsystem, and prints the command's lines or one JSON object, with exit status 0, 1
 * or 2. RunCli first answers help and version requests without parsing. Otherwise ParseArguments
 * finds the command and its options, and RunParsed runs it, turning a measurement error into a
 * failed result while usage and settings errors end the run with status 2. One PreloadedImage,
 * registered in a file-scope pointer, lets ReadInputImage skip reading a file a batch measures
 * many times. The helpers at the end check the crop rectangle against the image and turn arguments
 * and figures into values.
 */
#include "cli/cli.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdlib>

#include "base/file_access.h"
#include "cli/cli_help.h"
#include "help/build_info.h"
#include "base/error.h"
#include "base/ini_file.h"
#include "imaging/image_file.h"
#include "imaging/buffer_ops.h"

// Gives an empty string both for an absent option and for a flag, which is stored as ""; HasOption
// tells the two apart.
QString CliRequest::Option(const QString& name) const {
  const auto found = options.find(name);
  return found == options.end() ? QString() : found->second;
}

// The command table, built once: a batch parses a command line per item.
const std::vector<CliCommand>& AllCliCommands() {
  // The function-local static is built once, on first use; the groups are appended in the order
  // listed, which is the order --help prints them.
  static const std::vector<CliCommand> commands = [] {
    std::vector<CliCommand> all;
    for (auto&& group : {ImagingCliCommands(), ColourCliCommands(), SharpnessCliCommands(), MtfCliCommands(),
                          ColourChartCliCommands(), RegionsCliCommands(), GeometryCliCommands(), BatchCliCommands(),
                          CameraCliCommands(), UpdateCliCommands(), PatternsCliCommands(), UniformityCliCommands()})
      all.insert(all.end(), group.begin(), group.end());
    return all;
  }();
  return commands;
}

namespace {

const QString kProgram = QStringLiteral("snipview-cli");

// A linear search, so if two groups register the same name, the first one in the table wins.
const CliCommand* FindCommand(const std::vector<CliCommand>& commands, const QString& name) {
  for (const CliCommand& command : commands)
    if (command.name == name) return &command;
  return nullptr;
}

void PrintHelp(const std::vector<CliCommand>& commands, QTextStream& out) {
  out << "Usage: " << kProgram
      << " [--crop X,Y,W,H] [--settings FILE] [--json] COMMAND [ARGUMENTS] [IMAGE]\n\n"
      << "Runs Snipview's measurements on image files and prints the lines the\n"
      << "program's result log would show.\n\n"
      << "Options (before or after COMMAND):\n"
      << "  --crop X,Y,W,H   the crop area in image pixels, as if dragged from (X, Y)\n"
      << "                   with size W x H (default: the whole image)\n"
      << "  --settings FILE  the settings file instead of the one beside the program\n"
      << "  --json           print one JSON object {command, ok, lines, values}\n"
      << "  --help           show this text; COMMAND --help (or help COMMAND) shows a\n"
      << "                   command's options, defaults, exit statuses and an example\n"
      << "  --version        print the version\n\n"
      << "Commands:\n";
  // leftJustified pads a short synopsis to 34 characters but does not cut a longer one, so a
  // longer synopsis pushes its summary further right.
  for (const CliCommand& command : commands) {
    const QString synopsis = (command.name + " " + command.arguments).trimmed();
    out << "  " << synopsis.leftJustified(34) << " " << command.summary << "\n";
  }
  out << "\nExit status: 0 success, 1 the measurement failed, 2 bad usage or unreadable input.\n";
}

// W and H may be negative, as when dragging up or left: "10,20,-5,8" gives X 10, Y 20, W -5, H 8.
QRect ParseCrop(const QString& text) {
  const QStringList parts = text.split(',');
  int values[4] = {};
  bool valid = parts.size() == 4;
  for (int i = 0; valid && i < 4; ++i) valid = ParseInt32(parts[i], values[i]);
  if (!valid) throw CliUsageError("--crop needs four integers X,Y,W,H, got \"" + text + "\"");
  if (values[2] == 0 || values[3] == 0)
    throw CliUsageError("--crop needs a width and a height other than 0");
  // The rectangle's far edges (X + W and the last pixel before it) must be
  // 32-bit numbers, as must the length of each side.
  for (int axis = 0; axis < 2; ++axis) {
    // The sum is taken in 64 bits so it cannot overflow. X 2147483600 with W 100 gives 2147483700,
    // beyond the int maximum, and is rejected. W equal to the int minimum is refused because its
    // length could not be an int for std::abs in CropAreaOf.
    const qint64 end = qint64{values[axis]} + values[axis + 2];
    if (values[axis + 2] == std::numeric_limits<int>::min() || end - 1 < std::numeric_limits<int>::min() ||
        end > std::numeric_limits<int>::max())
      throw CliUsageError("--crop " + text + ": the " + (axis == 0 ? "right" : "bottom") +
                          " edge lies beyond the 32-bit range");
  }
  return QRect(values[0], values[1], values[2], values[3]);
}

// Splits the arguments into the command, its positional arguments and the
// options, which may stand anywhere. "--name value" and "--name=value" both
// work; "--" ends the options; "-5" is a positional argument, not an option.
CliRequest ParseArguments(const QStringList& arguments, const std::vector<CliCommand>& commands,
                          const CliCommand*& command) {
  CliRequest request;
  QStringList pending;  // options seen before the command is known
  std::vector<std::pair<QString, QString>> options;
  command = nullptr;
  bool optionsEnded = false;

  // Captures command by reference, so once the command is found its own value options count as
  // well.
  auto isValueOption = [&](const QString& name) {
    return name == "--crop" || name == "--settings" ||
           (command && command->valueOptions.contains(name));
  };
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // Any word not starting with "--", "-5" and "-h" included, is positional; the first one must
    // name a command or the parse fails.
    if (optionsEnded || !argument.startsWith("--")) {
      if (!command) {
        command = FindCommand(commands, argument);
        if (!command) throw CliUsageError("unknown command \"" + argument + "\"");
        request.command = argument;
      } else {
        request.arguments << argument;
      }
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const qsizetype equals = argument.indexOf('=');
    QString name = equals < 0 ? argument : argument.left(equals);
    QString value = equals < 0 ? QString() : argument.mid(equals + 1);
    // Before the command is known, only --crop and --settings take the next word. Another "--name"
    // is recorded with an empty value, and the following word is then read as the command name.
    if (equals < 0 && (name == "--crop" || name == "--settings" || !command)) {
      // A value option takes the next argument; before the command is known
      // only the common options can be told apart.
      if (name == "--crop" || name == "--settings") {
        if (i + 1 >= arguments.size()) throw CliUsageError(name + " needs a value");
        value = arguments[++i];
      }
    } else if (equals < 0 && isValueOption(name)) {
      if (i + 1 >= arguments.size()) throw CliUsageError(name + " needs a value");
      value = arguments[++i];
    }
    // Options are only collected here and interpreted after the loop, because the command's flag
    // and value lists are needed and the command may come after them.
    options.emplace_back(name, value);
  }
  if (!command) throw CliUsageError("no command given");

  // A repeated option overwrites the earlier one, so the last --crop or value wins. A flag written
  // with "=value" keeps its name and drops the value.
  for (const auto& [name, value] : options) {
    if (name == "--json") {
      request.json = true;
    } else if (name == "--crop") {
      request.crop = ParseCrop(value);
    } else if (name == "--settings") {
      request.settingsFile = value;
    } else if (command->flagOptions.contains(name)) {
      request.options[name] = QString();
    } else if (command->valueOptions.contains(name)) {
      if (value.isEmpty()) throw CliUsageError(name + " needs a value (write it before COMMAND as " + name + "=VALUE, or after it)");
      request.options[name] = value;
    } else {
      throw CliUsageError("unknown option \"" + name + "\" for " + command->name);
    }
  }
  // Checks the positional count against the command's range only after the options are removed, so
  // options may stand between the arguments.
  const int count = static_cast<int>(request.arguments.size());
  if (count < command->minArguments || count > command->maxArguments)
    throw CliUsageError("usage: " + kProgram + " " + (command->name + " " + command->arguments).trimmed());
  return request;
}

void PrintResult(const CliRequest& request, const CliResult& result, QTextStream& out) {
  if (!request.json) {
    for (const QString& line : result.lines) out << line << "\n";
    return;
  }
  // ordered_json keeps the keys in insertion order: command, ok, lines, values, all dumped on one
  // line.
  nlohmann::ordered_json record;
  record["command"] = request.command.toStdString();
  record["ok"] = result.ok;
  record["lines"] = nlohmann::ordered_json::array();
  for (const QString& line : result.lines) record["lines"].push_back(line.toStdString());
  record["values"] = result.values;
  out << QString::fromStdString(record.dump()) << "\n";
}

// Runs a parsed command: an error of the measurement is its failure. Settings
// the command cannot work with (SettingsError) and bad usage or unreadable
// input (CliUsageError) are passed on: they end the run with status 2.
CliResult RunParsed(const CliCommand& command, const CliRequest& request) {
  const IniReadScope settingsReadOnce;
  CliResult result;
  // CliUsageError derives from SnipviewError, so its handler must come before the SnipviewError
  // one. The other way round, bad usage would be reported as a failed measurement with status 1.
  try {
    result = command.run(request);
  } catch (const SettingsError&) {
    throw;
  } catch (const CliUsageError&) {
    throw;
  } catch (const SnipviewError& error) {
    result.ok = false;
    result.lines << error.Message();
    result.failure = error.Message();
  }
  return result;
}

}  // namespace

// Gives callers such as a batch one error type for status-2 conditions by turning SettingsError
// into CliUsageError; a measurement failure comes back as a result with ok false.
CliResult RunCommandLine(const QStringList& arguments) {
  const std::vector<CliCommand>& commands = AllCliCommands();
  const CliCommand* command = nullptr;
  const CliRequest request = ParseArguments(arguments, commands, command);
  try {
    return RunParsed(*command, request);
  } catch (const SettingsError& error) {
    throw CliUsageError(error.Message());
  }
}

// Runs the whole parse, including the crop check and the argument count, and discards the request;
// no image or settings file is read.
void CheckCommandLine(const QStringList& arguments) {
  const CliCommand* command = nullptr;
  ParseArguments(arguments, AllCliCommands(), command);
}

namespace {

// The command a command line names: its first word that is not an option or
// the value of --crop or --settings; null when there is none or it is unknown.
const CliCommand* CommandNamedIn(const QStringList& arguments, const std::vector<CliCommand>& commands) {
  // Unlike ParseArguments, any word starting with '-' is skipped here. Only the values of --crop
  // and --settings are stepped over, so the value of another option before the command can be
  // taken as its name; FindCommand then gives null and the general help is shown.
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--crop" || arguments[i] == "--settings") ++i;
    else if (!arguments[i].startsWith('-')) return FindCommand(commands, arguments[i]);
  }
  return nullptr;
}

// "help [COMMAND]", "[COMMAND] --help" and "--version", answered without
// running anything; nothing when the command line asks for none of them.
std::optional<int> AnswerHelpOrVersion(const QStringList& arguments, const std::vector<CliCommand>& commands,
                                       QTextStream& out, QTextStream& err) {
  // With no arguments at all, the overview goes to stderr with status 2, as for bad usage.
  if (arguments.isEmpty()) {
    PrintHelp(commands, err);
    return 2;
  }
  // "help" is recognised only as the first word. "help esfr" prints that command's help, while
  // "help" followed by two words or by an unknown name gives status 2.
  if (arguments.first() == "help") {
    const CliCommand* command = arguments.size() == 2 ? FindCommand(commands, arguments[1]) : nullptr;
    if (arguments.size() == 1) PrintHelp(commands, out);
    else if (command) out << CommandHelpText(*command);
    else {
      err << kProgram << ": help takes one command name, got \"" << arguments.mid(1).join(' ') << "\"\n";
      err << "Try '" << kProgram << " --help'.\n";
      return 2;
    }
    return 0;
  }
  // --help or -h anywhere in the line wins over running it: "esfr --crop 1,2,3,4 --help" prints
  // the help of esfr.
  if (arguments.contains("--help") || arguments.contains("-h")) {
    const CliCommand* command = CommandNamedIn(arguments, commands);
    if (command) out << CommandHelpText(*command);
    else PrintHelp(commands, out);
    return 0;
  }
  // Checked after help, so "--version --help" prints the help.
  if (arguments.contains("--version")) {
    out << VersionLine(kProgram) << "\n";
    return 0;
  }
  return std::nullopt;
}

}  // namespace

int RunCli(const QStringList& arguments, QTextStream& out, QTextStream& err) {
  const std::vector<CliCommand>& commands = AllCliCommands();
  if (const std::optional<int> status = AnswerHelpOrVersion(arguments, commands, out, err)) return *status;
  try {
    const CliCommand* command = nullptr;
    const CliRequest request = ParseArguments(arguments, commands, command);
    CliResult result;
    try {
      // A SettingsError here gets its message but not the "Try --help" hint that usage errors get.
      result = RunParsed(*command, request);
    } catch (const SettingsError& error) {
      err << kProgram << ": " << error.Message() << "\n";
      return 2;
    }
    PrintResult(request, result, out);
    // stdout is flushed before the report and failure lines are written to err.
    out.flush();
    for (const QString& line : result.report) err << line << "\n";
    if (result.ok) return 0;
    // A failed result with no reason points the user at the result lines already printed.
    err << kProgram << ": " << request.command << " failed: "
        << (result.failure.isEmpty() ? QStringLiteral("see the lines above") : result.failure) << "\n";
    return 1;
  } catch (const CliUsageError& error) {
    err << kProgram << ": " << error.Message() << "\n";
    err << "Try '" << kProgram << " --help'.\n";
    return 2;
  }
}

namespace {

// The PreloadedImage most recently constructed; its destructor sets this back to null.
const PreloadedImage* preloaded = nullptr;

}  // namespace

PreloadedImage::PreloadedImage(const QString& fileName, const PixelBuffer& image)
    : fileName_(fileName), image_(image) {
  preloaded = this;
}

PreloadedImage::~PreloadedImage() { preloaded = nullptr; }

const PixelBuffer* PreloadedImage::Find(const QString& fileName) {
  // The names are compared as strings, so a different spelling of the same path misses and the
  // file is read again.
  return preloaded && preloaded->fileName_ == fileName ? &preloaded->image_ : nullptr;
}

PixelBuffer ReadInputImage(const QString& fileName) {
  if (const PixelBuffer* image = PreloadedImage::Find(fileName)) return *image;
  // A folder, FIFO or device is rejected before decoding. A decode error becomes CliUsageError, so
  // an unreadable image exits with 2, not 1.
  const FileKind kind = KindOfFile(fileName);
  if (kind != FileKind::Regular)
    throw CliUsageError("Cannot load image \"" + fileName + "\": " + NotRegularFileReason(kind));
  try {
    return ReadPixelBuffer(fileName);
  } catch (const SnipviewError& error) {
    throw CliUsageError(error.Message());
  }
}

void RequireOutputFile(const QString& fileName) {
  const FileKind kind = KindOfFile(fileName);
  // Missing is allowed so that a new file can be created.
  if (kind != FileKind::Missing && kind != FileKind::Regular)
    throw CliUsageError("Cannot write \"" + fileName + "\": " + NotRegularFileReason(kind));
}

QStringList WriteOutputImage(const QString& fileName, const PixelBuffer& image, int jpegQuality) {
  // The image is written first; the note only tells that a name without a known extension was
  // written as a BMP.
  WritePixelBuffer(fileName, image, jpegQuality);
  if (NamesImageFormat(fileName)) return {};
  return {kProgram + ": \"" + fileName + "\" names no image format (.bmp .gif .jpg .jpeg .png .tif "
          ".tiff .webp): written as a Windows bitmap (BMP)"};
}

namespace {

// The rectangle of --crop must lie inside the picture: the tool measures
// what the camera took, never the black the window shows beyond the edges.
void RequireCropInside(const CliRequest& request, const PixelBuffer& image) {
  // Crop 100,50,-30,20 spans columns 70 to 100 and rows 50 to 70; on an 80 x 60 image, bottom 70
  // exceeds 60 and the request fails. The sums cannot overflow because ParseCrop already checked
  // them.
  if (!request.crop) return;
  const QRect& c = *request.crop;
  // The pixels CropPaneOf copies: between the two corners, the far ones
  // excluded.
  const int left = std::min(c.x(), c.x() + c.width());
  const int right = std::max(c.x(), c.x() + c.width());
  const int top = std::min(c.y(), c.y() + c.height());
  const int bottom = std::max(c.y(), c.y() + c.height());
  if (left < 0 || top < 0 || right > image.width() || bottom > image.height())
    throw CliUsageError(QString("--crop %1,%2,%3,%4 reaches outside the %5 x %6 image")
                            .arg(c.x()).arg(c.y()).arg(c.width()).arg(c.height())
                            .arg(image.width()).arg(image.height()));
}

}  // namespace

PixelBuffer CropPaneOf(const CliRequest& request, const PixelBuffer& image) {
  if (!request.crop) return image;
  RequireCropInside(request, image);
  const QRect& c = *request.crop;
  // The two corners are passed as given, so they may be in either order when W or H is negative.
  return CropBuffer(image, c.x(), c.y(), c.x() + c.width(), c.y() + c.height());
}

QRect CropAreaOf(const CliRequest& request, const PixelBuffer& image) {
  if (!request.crop) return image.rect();
  RequireCropInside(request, image);
  const QRect& c = *request.crop;
  const int left = std::min(c.x(), c.x() + c.width());
  const int top = std::min(c.y(), c.y() + c.height());
  // Crop 100,50,-30,20 gives QRect(70, 50, 30, 20). std::abs cannot overflow because ParseCrop
  // refused the int minimum as a side.
  return QRect(left, top, std::abs(c.width()), std::abs(c.height()));
}

int IntegerArgument(const CliRequest& request, int index, const char* name, int low, int high) {
  // at() needs index within the positional count; ParseArguments has already checked that count
  // against the command's minimum and maximum.
  const QString& text = request.arguments.at(index);
  int value = 0;
  if (ParseInt32(text, value) && value >= low && value <= high) return value;
  constexpr int kLeast = std::numeric_limits<int>::min();
  constexpr int kMost = std::numeric_limits<int>::max();
  // Low 1 and high at the int maximum read "a positive integer"; low 0 and high 100 read "an
  // integer from 0 to 100".
  const QString kind = low == kLeast && high == kMost ? QString("an integer")
                       : low == 1 && high == kMost ? QString("a positive integer")
                                                   : QString("an integer from %1 to %2").arg(low).arg(high);
  throw CliUsageError(request.command + ": " + name + " must be " + kind + ", got \"" + text + "\"");
}

nlohmann::ordered_json NumberOrNull(const std::optional<double>& value) {
  // A default-constructed ordered_json is JSON null.
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}

nlohmann::ordered_json LabJson(const TCIE_Lab& lab) { return {{"L", lab.L}, {"a", lab.a}, {"b", lab.B}}; }

nlohmann::ordered_json ChannelJson(const TRGBGray_double& values) {
  return {{"R", values.R}, {"G", values.G}, {"B", values.B}, {"L", values.L}};
}
