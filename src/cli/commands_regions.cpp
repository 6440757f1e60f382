/*
 * Runs the region commands: colour-range grouping, the crop's colour range, the 3x3 mask filters,
 * blemish tests, centre of weight and polygon grouping. Each handler parses bounded options with
 * IntegerOption and ParseRange, reads the image, and runs its routine with a StringListLog whose
 * lines become the command's output. It then puts the numbers into result.values as JSON. Convolve
 * and Blemish check their output name with RequireOutputFile before reading the input. Polygons
 * writes its files through the names PolygonNamesOf builds, and only when a save option is given.
 */
#include "base/numbers.h"
#include "cli/cli.h"
#include "colour/colour_report.h"
#include "base/error.h"
#include "regions/grouping.h"
#include "regions/grouping_report.h"
#include "imaging/image_file.h"
#include "imaging/image_ops.h"
#include "regions/blemish.h"
#include "regions/centre_weight.h"
#include "regions/mask_filters.h"
#include "regions/polygon_grouping.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The band-pass step the window starts with, which seeds a range not given.
constexpr int kSeedStep = 10;

int IntegerOption(const CliRequest& request, const QString& name, int min, int max, int fallback) {
  if (!request.HasOption(name)) return fallback;
  int value = 0;
  if (!ParseInt32(request.Option(name), value) || value < min || value > max)
    throw CliUsageError(QString("%1 must be an integer from %2 to %3, got \"%4\"")
                            .arg(name).arg(min).arg(max).arg(request.Option(name)));
  return value;
}

// The six parts are R0,R1,G0,G1,B0,B1 in that order, each a whole number in 0..255. For example,
// "0,255,0,255,0,255" gives the full cube.
ColorRange ParseRange(const QString& text) {
  const QStringList parts = text.split(',');
  int v[6] = {};
  bool valid = parts.size() == 6;
  for (int i = 0; valid && i < 6; ++i) valid = ParseInt32(parts[i], v[i]) && v[i] >= 0 && v[i] <= 255;
  if (!valid) throw CliUsageError("--range needs six integers 0..255 R0,R1,G0,G1,B0,B1, got \"" + text + "\"");
  // The range check above keeps each value within uint8_t, so the narrowing does not wrap.
  const auto b = [](int value) { return static_cast<uint8_t>(value); };
  return {b(v[0]), b(v[1]), b(v[2]), b(v[3]), b(v[4]), b(v[5])};
}

nlohmann::ordered_json RangeJson(const ColorRange& r) {
  return {{"Rmin", r.Rmin}, {"Rmax", r.Rmax}, {"Gmin", r.Gmin}, {"Gmax", r.Gmax}, {"Bmin", r.Bmin}, {"Bmax", r.Bmax}};
}

// Each row is converted through its own JSON conversion, giving one array entry per group.
nlohmann::ordered_json TableJson(const TColor_group_Array& table) {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const TColor_group_Row& row : table) rows.push_back(row);
  return rows;
}

// These are the column names that label the group rows. Square grouping rows carry eleven fields,
// and the other methods' rows carry four.
const std::vector<const char*> kCentroidNames{"x", "y", "count", "weight"};
const std::vector<const char*> kSquareNames{"x", "y", "count", "weight", "R", "G", "B",
                                            "left", "top", "right", "bottom"};

// The window's settings from the options; a range not given is seeded from
// the image as the window's first grouping command does.
GroupingSettings SettingsOf(const CliRequest& request, const PixelBuffer& image, ResultLog& log) {
  // Defaults come from GroupingSettings for any option not given. The range is seeded from the
  // image only when --range is absent, and that seeding also adds its lines to the log.
  GroupingSettings s;
  s.distance = IntegerOption(request, "--distance", 1, 255, s.distance);
  s.xWeight = IntegerOption(request, "--wx", 1, 255, s.xWeight);
  s.yWeight = IntegerOption(request, "--wy", 1, 255, s.yWeight);
  s.areaThreshold = IntegerOption(request, "--area", 1, 50000, s.areaThreshold);
  s.range = request.HasOption("--range") ? ParseRange(request.Option("--range")) : LogSeedGroupingRange(log, image, kSeedStep);
  return s;
}

// The "white" method ignores --range and --distance and always uses kWhiteRange at distance 12,
// with --sorted honoured. "centroid" uses the given range and distance, defaulting to kWhiteRange
// and 12, unsorted. "weighted" and "square" build the full settings and report the range they
// used.
CliResult Group(const CliRequest& request) {
  const QString method = request.Option("--method");
  if (!QStringList{"white", "centroid", "weighted", "square"}.contains(method))
    throw CliUsageError("--method must be white, centroid, weighted or square, got \"" + method + "\"");
  // --range is parsed for every method, so an ill-formed --range fails even under "white", where
  // it is then ignored.
  const ColorRange range = request.HasOption("--range") ? ParseRange(request.Option("--range")) : kWhiteRange;
  const int distance = IntegerOption(request, "--distance", 1, 255, 12);
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  StringListLog log;
  CliResult result;
  TColor_group_Array table;
  if (method == "white") {
    table = LogWhiteGrouping(log, image, kWhiteRange, 12, request.HasOption("--sorted"));
  } else if (method == "centroid") {
    table = LogWhiteGrouping(log, image, range, distance, false);
  } else {
    const GroupingSettings settings = SettingsOf(request, image, log);
    table = method == "weighted" ? LogOldStyleGrouping(log, image, settings) : LogSquareMergeGrouping(log, image, settings);
    result.values["range"] = RangeJson(settings.range);
  }
  result.lines = log.Lines();
  result.values["columns"] = method == "square" ? kSquareNames : kCentroidNames;
  result.values["groups"] = TableJson(table);
  return result;
}

// With --sigma 0 (the default) the crop's plain channel range is kept. Values 1..5 replace it with
// the SigmaRange result. A failure there raises a SnipviewError, not a usage error.
CliResult ColorRangeCommand(const CliRequest& request) {
  const int k = IntegerOption(request, "--sigma", 0, 5, 0);
  const PixelBuffer crop = CropPaneOf(request, ReadInputImage(request.arguments.at(0)));
  ColorRange range = ComputeChannelRange(crop);
  if (k > 0 && !SigmaRange(crop, k, range)) throw SnipviewError(kArrayTooSmall);
  StringListLog log;
  LogRangeLines(log, range);
  CliResult result;
  result.lines = log.Lines();
  result.values["range"] = RangeJson(range);
  return result;
}

// ---------------------------------------------------------------- masks, blemishes, centre weight

constexpr int kJpegQuality = 95;

// Checks the name, then writes at the same JPEG quality as the imaging commands.
QStringList WriteOutput(const QString& fileName, const PixelBuffer& image) {
  RequireOutputFile(fileName);
  return WriteOutputImage(fileName, image, kJpegQuality);
}

// An unknown --mask name lists the short names of every mask menu entry in the error.
CliResult Convolve(const CliRequest& request) {
  const QString name = request.Option("--mask");
  const MaskMenuEntry* entry = FindMaskCommand(name);
  if (!entry) {
    QStringList names;
    for (const MaskMenuEntry& known : MaskMenuEntries()) names << known.shortName;
    throw CliUsageError("--mask must be one of " + names.join(", ") + ", got \"" + name + "\"");
  }
  const int passes = IntegerOption(request, "--passes", 1, 100, 1);
  MaskMenuEntry repeated = *entry;
  // The entry is copied and its mask list appended passes - 1 more times. For example, three
  // passes of an entry with two masks run six masks, and "passes" reports that total of 6.
  for (int i = 1; i < passes; ++i) repeated.masks.insert(repeated.masks.end(), entry->masks.begin(), entry->masks.end());
  RequireOutputFile(request.arguments.at(1));
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  PixelBuffer target;
  StringListLog log;
  RunMaskCommand(repeated, image, target, log);
  CliResult result;
  result.report << WriteOutput(request.arguments.at(1), target);
  result.lines = log.Lines();
  result.values["passes"] = static_cast<int>(repeated.masks.size());
  return result;
}

// "LO:HI" within 0..255.
BandSelection ParseBand(const QString& text) {
  // "40:60" gives a low of 40 and a high of 60. "60:40", "-1:10" and "10" are all refused.
  const QStringList parts = text.split(':');
  int lo = 0, hi = 0;
  if (parts.size() != 2 || !ParseInt32(parts[0], lo) || !ParseInt32(parts[1], hi) || lo < 0 || hi > 255 || lo > hi)
    throw CliUsageError("the band must be LO:HI with 0 <= LO <= HI <= 255, got \"" + text + "\"");
  return {lo, lo, hi};
}

// The layouts are symmetry IMAGE [OUT], bandpass LO:HI IMAGE [OUT] and blockstep LO IMAGE [OUT],
// and |first| is the image's index. For example, "bandpass 40:60 in.jpg" has first 2 and three
// arguments, so no OUT is written.
CliResult Blemish(const CliRequest& request) {
  const QString test = request.arguments.at(0);
  const bool withValue = test == "bandpass" || test == "blockstep";
  if (!withValue && test != "symmetry")
    throw CliUsageError("blemish: the test must be symmetry, bandpass or blockstep, got \"" + test + "\"");
  const int first = withValue ? 2 : 1;  // the image's index
  if (request.arguments.size() <= first || request.arguments.size() > first + 2)
    throw CliUsageError("blemish: usage: blemish symmetry|bandpass LO:HI|blockstep LO IMAGE [OUT]");
  // An OUT given is written, even an empty name (which then fails as a
  // name that cannot be written).
  const std::optional<QString> out =
      request.arguments.size() > first + 1 ? std::optional(request.arguments.at(first + 1)) : std::nullopt;
  if (out) RequireOutputFile(*out);
  PixelBuffer main = ReadInputImage(request.arguments.at(first));
  PixelBuffer crop, mask;
  StringListLog log;
  CliResult result;
  PixelBuffer view;
  if (test == "symmetry") {
    // The band comes from --band, defaulting to 40:60. A missing count marks the run as failed,
    // and the crop is what OUT shows.
    const BandSelection band = ParseBand(request.HasOption("--band") ? request.Option("--band") : "40:60");
    const std::optional<int> count = BlemishProcess(main, crop, mask, log, band.start, band.end);
    result.ok = count.has_value();
    if (count) result.values["count"] = *count;
    view = crop;
  } else if (test == "bandpass") {
    const BandSelection band = ParseBand(request.arguments.at(1));
    // The main image is both the source and the target. The view is then copied from it so the
    // marks can be merged onto the copy while the mask stays separate.
    result.values["count"] = BandPassView(main, main, mask, &log, band.start, band.end);
    view = main.copy();
    MergeMarks(view, mask, log);
  } else {
    // LO must lie in 0..255, and the upper bound passed is always 255. The view is the main image
    // as BlockStepTest left it.
    const int lo = IntegerArgument(request, 1, "LO", 0, 255);
    const BlockStepResult found = BlockStepTest(main, log, lo, 255);
    result.values["count"] = found.count;
    nlohmann::ordered_json marks = nlohmann::ordered_json::array();
    for (const QPoint& p : found.marks) marks.push_back({p.x(), p.y()});
    result.values["marks"] = marks;
    result.values["markSize"] = found.markSize;
    view = main;
  }
  result.lines = log.Lines();
  // The failure text is the first log line, or an empty text when the log is empty.
  if (!result.ok) result.failure = log.Lines().value(0);
  if (result.ok && out) result.report << WriteOutput(*out, view);
  return result;
}

// The thresholds default to 60 for each channel. --threshold must give exactly three values in
// 0..255 in R,G,B order.
CliResult CenterWeight(const CliRequest& request) {
  int rgb[3] = {60, 60, 60};
  if (request.HasOption("--threshold")) {
    const QStringList parts = request.Option("--threshold").split(',');
    bool valid = parts.size() == 3;
    for (int i = 0; valid && i < 3; ++i) valid = ParseInt32(parts[i], rgb[i]) && rgb[i] >= 0 && rgb[i] <= 255;
    if (!valid)
      throw CliUsageError("--threshold needs three integers 0..255 R,G,B, got \"" + request.Option("--threshold") + "\"");
  }
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  StringListLog log;
  CliResult result;
  // Both searches run with the same thresholds and share the log before the result is checked. The
  // offset is read only when a position was found.
  const std::optional<CentreWeight> position = CentreWeightPosition(image, rgb[0], rgb[1], rgb[2], log);
  const std::optional<CentreWeight> offset = CentreWeightOffset(image, rgb[0], rgb[1], rgb[2], log);
  result.lines = log.Lines();
  result.ok = position.has_value();
  if (!position) {
    result.failure = "cant't find center";
    return result;
  }
  result.values["x"] = position->point.x();
  result.values["y"] = position->point.y();
  result.values["count"] = position->count;
  result.values["areaRate"] = position->areaRate;
  result.values["dx"] = offset->point.x();
  result.values["dy"] = offset->point.y();
  result.values["radius"] = offset->radius;
  return result;
}

// The base name of the files: FOLDER/snipview with --out, else the window's
// own place, the folder "output" beside the program; ".jpg" when the region
// images are written too.
std::optional<PolygonOutputNames> PolygonNamesOf(const CliRequest& request) {
  // With neither save option the result is empty, so PolygonGrouping writes no files. --out keeps
  // the base's file name but moves it into FOLDER, so a base named snipview.jpg becomes
  // FOLDER/snipview.jpg.
  const bool images = request.HasOption("--save-images"), inf = request.HasOption("--save-inf");
  if (!images && !inf) return std::nullopt;
  const QString program = QCoreApplication::applicationDirPath() + "/snipview";
  QString base = PolygonBaseName(program, images, inf);
  if (request.HasOption("--out")) base = request.Option("--out") + "/" + QFileInfo(base).fileName();
  return PolygonOutputNames::FromBase(base);
}

// Gives the polygons as nested arrays: a list of polygons, each a list of [x, y] points.
nlohmann::ordered_json PolygonsJson(const TArrayOfArrayOfTPoint& polygons) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const TArrayOfTPoint& polygon : polygons) {
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    for (const QPoint& p : polygon) points.push_back({p.x(), p.y()});
    list.push_back(points);
  }
  return list;
}

// Each option not given keeps the PolygonSettings default. The whole-number options are converted
// to the float fields after their bounds are checked.
CliResult Polygons(const CliRequest& request) {
  PolygonSettings s;
  if (request.HasOption("--range")) s.range = ParseRange(request.Option("--range"));
  s.distance = IntegerOption(request, "--distance", 1, 255, s.distance);
  s.allowableShift = float(IntegerOption(request, "--shift", 0, 100, int(s.allowableShift)));
  s.areaThreshold = float(IntegerOption(request, "--area", 1, 50000, int(s.areaThreshold)));
  s.xWeight = float(IntegerOption(request, "--wx", 1, 255, int(s.xWeight)));
  s.yWeight = float(IntegerOption(request, "--wy", 1, 255, int(s.yWeight)));
  // The names are fixed before the image is read and passed to PolygonGrouping, which writes the
  // files when they are given.
  const std::optional<PolygonOutputNames> names = PolygonNamesOf(request);
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  StringListLog log;
  TArrayOfArrayOfTPoint polygons;
  TColor_group_Array table;
  PolygonGrouping(log, image, s, names, polygons, table);
  CliResult result;
  result.lines = log.Lines();
  result.values["range"] = RangeJson(s.range);
  result.values["columns"] = std::vector<const char*>(std::begin(kGroupKeys), std::end(kGroupKeys));
  result.values["groups"] = TableJson(table);
  result.values["polygons"] = PolygonsJson(polygons);
  // The file names are reported only when saving was asked for and at least one polygon was found.
  if (names && !polygons.isEmpty()) {
    result.values["result_file"] = names->ResultFile().toStdString();
    result.values["json_file"] = names->JsonFile().toStdString();
  }
  return result;
}

}  // namespace

// Blemish's bounds of 2 to 4 arguments cover its own check of first + 1 to first + 2 for the
// one-word and two-word tests.
std::vector<CliCommand> RegionsCliCommands() {
  return {
      {"group", "--method white|centroid|weighted|square IMAGE",
       "colour-range grouping of the image (--range R0,R1,G0,G1,B0,B1 --distance D --wx X --wy Y --area A; "
       "white: --sorted)",
       1, 1, {"--sorted"}, {"--method", "--range", "--distance", "--wx", "--wy", "--area"}, Group},
      {"color-range", "IMAGE", "the colour range of the crop area: min/max, or mean +/- K sigma with --sigma K",
       1, 1, {}, {"--sigma"}, ColorRangeCommand},
      {"convolve", "--mask NAME [--passes N] IMAGE OUT",
       "the mask menu's 3x3 filters: edge-updown, edge-xy, edge-two, smooth-0.6, sharpen-1.4, smooth-8-20, "
       "smooth-8-20x3, smooth-2-8.8x3, smooth-1-9x3 (the list repeated N times)",
       2, 2, {}, {"--mask", "--passes"}, Convolve},
      {"blemish", "symmetry|bandpass LO:HI|blockstep LO IMAGE [OUT]",
       "blemish tests: symmetry scan (--band LO:HI, default 40:60; OUT the stretched difference), band-pass view "
       "(OUT the marks on the image), 2x2 block step above LO (OUT the grey image tested)",
       2, 4, {}, {"--band"}, Blemish},
      {"center-weight", "[--threshold R,G,B] IMAGE",
       "centre of weight of the pixels at or above the thresholds (default 60,60,60), its area and its offset "
       "from the image centre",
       1, 1, {}, {"--threshold"}, CenterWeight},
      {"polygons", "IMAGE",
       "polygon grouping of the in-range regions (--range R0,R1,G0,G1,B0,B1 --distance D --shift S --area A "
       "--wx X --wy Y; --save-inf writes the result file and its JSON copy, --save-images also the region "
       "images, into --out FOLDER or \"output\" beside the program)",
       1, 1, {"--save-inf", "--save-images"}, {"--range", "--distance", "--shift", "--area", "--wx", "--wy", "--out"},
       Polygons},
  };
}
