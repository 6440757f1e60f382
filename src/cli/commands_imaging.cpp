/*
 * Runs the image-editing and number-conversion commands of the command line and lists them for
 * registration. Each handler checks its words and numbers, loads its inputs with ReadInputImage,
 * runs one imaging routine and returns a CliResult holding text lines, the report of the written
 * file and JSON values. Commands that change one image in place go through ChangeImage, which
 * reads IN, passes the image and a log to a callback, then hands both to Finish to write OUT.
 * Arguments are checked before any image is read, so a bad word or number fails without touching a
 * file.
 */
#include <cmath>
#include <functional>
#include <map>

#include "base/error.h"
#include "base/numbers.h"
#include "cli/cli.h"
#include "imaging/buffer_ops.h"
#include "imaging/float_hex.h"
#include "imaging/image_file.h"
#include "imaging/image_ops.h"

namespace {

// The quality of the JPEG files the tool writes, as the window's save
// commands.
constexpr int kJpegQuality = 95;

// The size line uses printf-style padding to four places, so a 640 x 480 image gives "Size:  640*
// 480". The same numbers also go into the JSON values.
CliResult Info(const CliRequest& request) {
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  CliResult result;
  result.lines << Fmt("Size: %4d*%4d", image.width(), image.height());
  result.values["width"] = image.width();
  result.values["height"] = image.height();
  return result;
}

// The text is parsed as a double but must stay finite once narrowed to float, because callers pass
// it on as float. For example, "1e39" parses as a double but becomes infinity as a float, so it is
// refused.
double NumberArgument(const CliRequest& request, int index, const char* name) {
  const QString& text = request.arguments.at(index);
  double value = 0;
  if (!ParseDouble(text, value) || !std::isfinite(static_cast<float>(value)))
    throw CliUsageError(request.command + ": " + name + " must be a number, got \"" + text + "\"");
  return value;
}

// One of the words |choices| names, as given at |index|.
template <typename T>
T ChoiceArgument(const CliRequest& request, int index, const char* name, const std::map<QString, T>& choices) {
  // The lookup is exact and case-sensitive. On a miss, the error lists every word in the map's
  // sorted key order, e.g. "rotate: the direction must be one of 180, left, right, got "up"".
  const QString& text = request.arguments.at(index);
  const auto found = choices.find(text);
  if (found != choices.end()) return found->second;
  QStringList names;
  for (const auto& [word, value] : choices) names << word;
  throw CliUsageError(request.command + ": " + name + " must be one of " + names.join(", ") + ", got \"" + text + "\"");
}

// The result with the log's lines, the output image written when |ok|.
CliResult Finish(const StringListLog& log, bool ok, const PixelBuffer& output, const QString& outputFile) {
  // The log's lines are returned even when |ok| is false, so a refused operation still explains
  // itself. In that case no file is written and no width or height is reported.
  CliResult result;
  if (ok) result.report << WriteOutputImage(outputFile, output, kJpegQuality);
  result.ok = ok;
  result.lines = log.Lines();
  if (ok) {
    result.values["width"] = output.width();
    result.values["height"] = output.height();
  }
  return result;
}

// A command that changes one image in place: IN OUT as the last two
// arguments.
CliResult ChangeImage(const CliRequest& request, const std::function<void(PixelBuffer&, StringListLog&)>& change) {
  // Only the last two arguments are read here, so any leading words or numbers (direction, G, T,
  // degrees) are the caller's to parse. The command table's argument counts keep n at least 2.
  // Finish is always told ok, because the callback has no way to refuse.
  const qsizetype n = request.arguments.size();
  PixelBuffer image = ReadInputImage(request.arguments.at(n - 2));
  StringListLog log;
  change(image, log);
  return Finish(log, true, image, request.arguments.at(n - 1));
}

using Turn = void (*)(PixelBuffer&);

// Each direction word maps straight to a function pointer. The lambda captures only that pointer
// and ignores the log.
CliResult Rotate(const CliRequest& request) {
  const Turn turn = ChoiceArgument<Turn>(
      request, 0, "the direction", {{"left", RotateBufferLeft90}, {"right", RotateBufferRight90}, {"180", RotateBuffer180}});
  return ChangeImage(request, [turn](PixelBuffer& image, StringListLog&) { turn(image); });
}

// Here "rows" turns the image upside down and "columns" mirrors it left to right.
CliResult Flip(const CliRequest& request) {
  const Turn turn =
      ChoiceArgument<Turn>(request, 0, "the axis", {{"rows", FlipBufferRows}, {"columns", MirrorBufferColumns}});
  return ChangeImage(request, [turn](PixelBuffer& image, StringListLog&) { turn(image); });
}

// The callback runs inside ChangeImage, before it returns, so min, max and milliseconds are filled
// by reference and can be read afterwards. GrayScaleBuffer takes max before min, while the log
// line takes min first.
CliResult Grey(const CliRequest& request) {
  int max = 0, min = 0, milliseconds = 0;
  CliResult result = ChangeImage(request, [&](PixelBuffer& image, StringListLog& log) {
    GrayScaleBuffer(image, max, min, milliseconds);
    log.Append(GrayScaleLine(min, max, milliseconds));
  });
  result.values["min"] = min;
  result.values["max"] = max;
  result.values["milliseconds"] = milliseconds;
  return result;
}

CliResult Invert(const CliRequest& request) {
  return ChangeImage(request, [](PixelBuffer& image, StringListLog&) { InvertImage(image); });
}

// The test !(float > 0) refuses zero and negatives. It also refuses values that are positive as a
// double but underflow to 0 as a float, such as 1e-50. The image is both the source and the target
// of GammaImage, which returns the time taken.
CliResult Gamma(const CliRequest& request) {
  const double gamma = NumberArgument(request, 0, "G");
  if (!(static_cast<float>(gamma) > 0))
    throw CliUsageError(request.command + ": G must be above 0, got \"" + request.arguments.at(0) + "\"");
  int milliseconds = 0;
  CliResult result = ChangeImage(request, [&](PixelBuffer& image, StringListLog& log) {
    milliseconds = GammaImage(image, image, static_cast<float>(gamma), log);
  });
  result.values["milliseconds"] = milliseconds;
  return result;
}

// The range is checked before narrowing to uint8_t, so a value such as 256 is refused instead of
// wrapping to 0.
CliResult Threshold(const CliRequest& request) {
  const int threshold = IntegerArgument(request, 0, "T");
  if (threshold < 0 || threshold > 255)
    throw CliUsageError(request.command + ": T must lie in 0..255, got \"" + request.arguments.at(0) + "\"");
  return ChangeImage(request, [threshold](PixelBuffer& image, StringListLog&) {
    ThresholdImage(image, image, static_cast<uint8_t>(threshold));
  });
}

// The symbol and the word for each operation map to the same character, so "xor" and "x" both give
// 'x'. The arguments are OP, A, B and OUT, at indexes 0 to 3.
CliResult Combine(const CliRequest& request) {
  const QChar op = ChoiceArgument<QChar>(request, 0, "OP",
                                         {{"*", '*'}, {"-", '-'}, {"+", '+'}, {"x", 'x'}, {">", '>'}, {"<", '<'},
                                          {"mul", '*'}, {"diff", '-'}, {"add", '+'}, {"xor", 'x'}, {"max", '>'}, {"min", '<'}});
  const PixelBuffer a = ReadInputImage(request.arguments.at(1));
  const PixelBuffer b = ReadInputImage(request.arguments.at(2));
  // The result takes A's size, as the mask pane has the main image's.
  PixelBuffer target = AllocatePixelBuffer(a.width(), a.height());
  StringListLog log;
  // When CombineImages refuses (returns false), Finish writes nothing and reports ok false with
  // the log's reasons.
  const bool ok = CombineImages(a, target, b, op, log);
  return Finish(log, ok, target, request.arguments.at(3));
}

// The target starts empty and DifferenceImage fills it. With no range returned, nothing is written
// and no max or min appears in the values.
CliResult Difference(const CliRequest& request) {
  const PixelBuffer a = ReadInputImage(request.arguments.at(0));
  const PixelBuffer b = ReadInputImage(request.arguments.at(1));
  PixelBuffer target;
  StringListLog log;
  const std::optional<DifferenceRange> range = DifferenceImage(a, b, target, 255, 0, log);
  CliResult result = Finish(log, range.has_value(), target, request.arguments.at(2));
  if (range) {
    result.values["max"] = range->max;
    result.values["min"] = range->min;
  }
  return result;
}

// RollShift is called separately, only so the shift that matches this width and angle can be
// reported next to the rolled image.
CliResult Roll(const CliRequest& request) {
  const float degrees = static_cast<float>(NumberArgument(request, 0, "DEGREES"));
  int shift = 0;
  CliResult result = ChangeImage(request, [&](PixelBuffer& image, StringListLog& log) {
    shift = RollShift(image.width(), degrees);
    RollImage(image, degrees, log);
  });
  result.values["shift"] = shift;
  return result;
}

// Without --dpi the size is worked out at 600 dpi. A given --dpi must parse as an integer of at
// least 1, otherwise a usage error is raised before the name is parsed.
CliResult SizeName(const CliRequest& request) {
  int dpi = 600;
  if (request.HasOption("--dpi") && (!ParseInt32(request.Option("--dpi"), dpi) || dpi < 1))
    throw CliUsageError(request.command + ": --dpi must be a positive integer, got \"" + request.Option("--dpi") + "\"");
  const QSize size = ParseImageSizeName(request.arguments.at(0), dpi);
  CliResult result;
  result.lines << QString("%1 %2").arg(size.width()).arg(size.height());
  result.values["width"] = size.width();
  result.values["height"] = size.height();
  return result;
}

// A SnipviewError from the conversion becomes a usage error prefixed with the command name. The
// converted text is parsed back to get the JSON value.
CliResult HexToFloat(const CliRequest& request) {
  CliResult result;
  try {
    result.lines << HexToFloatText(request.arguments.at(0));
  } catch (const SnipviewError& error) {
    throw CliUsageError(request.command + ": " + error.Message());
  }
  double value = 0;
  if (ParseDouble(result.lines.last(), value)) {
    result.values["value"] = value;
  } else {
    // JSON has no NaN or infinity, so such results become null instead of an invalid document.
    result.values["value"] = nullptr;  // not a finite number
  }
  return result;
}

// By this point FloatToHexLine has accepted the argument, so it is parsed again and narrowed to
// float to get the bare hex text for the JSON value.
CliResult FloatToHex(const CliRequest& request) {
  CliResult result;
  try {
    result.lines << FloatToHexLine(request.arguments.at(0));
  } catch (const SnipviewError& error) {
    throw CliUsageError(request.command + ": " + error.Message());
  }
  double value = 0;
  ParseDouble(request.arguments.at(0), value);
  result.values["hex"] = FloatToHexText(static_cast<float>(value)).toStdString();
  return result;
}

}  // namespace

// Each entry gives the name, usage, help text, the two counts bounding the positional arguments,
// flag options, value options and the handler.
std::vector<CliCommand> ImagingCliCommands() {
  return {
      {"info", "IMAGE", "the size line of the loaded image (\"Size: W*H\")", 1, 1, {}, {}, Info},
      {"rotate", "left|right|180 IN OUT", "the image turned by a quarter or a half turn", 3, 3, {}, {}, Rotate},
      {"flip", "rows|columns IN OUT", "the image upside down (rows) or mirrored (columns)", 3, 3, {}, {}, Flip},
      {"grey", "IN OUT", "the image in grey, with its grey range and time", 2, 2, {}, {}, Grey},
      {"invert", "IN OUT", "every channel value v turned into 255 - v", 2, 2, {}, {}, Invert},
      {"gamma", "G IN OUT", "the image through a gamma G > 0 (below 1 darker), with its time", 3, 3, {}, {}, Gamma},
      {"threshold", "T IN OUT", "black and white: white where the grey value exceeds T", 3, 3, {}, {}, Threshold},
      {"combine", "OP A B OUT", "A OP B per channel; OP one of * - + x > < (mul diff add xor max min)", 4, 4, {}, {},
       Combine},
      {"difference", "A B OUT", "|A - B| stretched to the full range, with the range found", 3, 3, {}, {}, Difference},
      {"roll", "DEGREES IN OUT", "every row turned right like a 360-degree panorama", 3, 3, {}, {}, Roll},
      {"size-name", "TEXT [--dpi D]", "the image size (\"W H\") a preset name or \"WxH\" gives", 1, 1, {}, {"--dpi"},
       SizeName},
      {"hex-to-float", "HEX", "a 32-bit hex pattern read as a single-precision number", 1, 1, {}, {}, HexToFloat},
      {"float-to-hex", "F", "the single-precision bit pattern of F in hex", 1, 1, {}, {}, FloatToHex},
  };
}
