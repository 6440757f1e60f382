#include "base/numbers.h"
#include "cli/cli.h"
#include "colour/colour_commands.h"
#include "base/error.h"
#include "regions/grouping.h"
#include "regions/grouping_report.h"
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

ColorRange ParseRange(const QString& text) {
  const QStringList parts = text.split(',');
  int v[6] = {};
  bool valid = parts.size() == 6;
  for (int i = 0; valid && i < 6; ++i) valid = ParseInt32(parts[i], v[i]) && v[i] >= 0 && v[i] <= 255;
  if (!valid) throw CliUsageError("--range needs six integers 0..255 R0,R1,G0,G1,B0,B1, got \"" + text + "\"");
  const auto b = [](int value) { return static_cast<uint8_t>(value); };
  return {b(v[0]), b(v[1]), b(v[2]), b(v[3]), b(v[4]), b(v[5])};
}

nlohmann::ordered_json RangeJson(const ColorRange& r) {
  return {{"Rmin", r.Rmin}, {"Rmax", r.Rmax}, {"Gmin", r.Gmin}, {"Gmax", r.Gmax}, {"Bmin", r.Bmin}, {"Bmax", r.Bmax}};
}

nlohmann::ordered_json TableJson(const TColor_group_Array& table) {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const TColor_group_Row& row : table) rows.push_back(row);
  return rows;
}

const std::vector<const char*> kCentroidNames{"x", "y", "count", "weight"};
const std::vector<const char*> kSquareNames{"x", "y", "count", "weight", "R", "G", "B",
                                            "left", "top", "right", "bottom"};

// The window's settings from the options; a range not given is seeded from
// the image as the window's first grouping command does.
GroupingSettings SettingsOf(const CliRequest& request, const PixelBuffer& image, ResultLog& log) {
  GroupingSettings s;
  s.distance = IntegerOption(request, "--distance", 1, 255, s.distance);
  s.xWeight = IntegerOption(request, "--wx", 1, 255, s.xWeight);
  s.yWeight = IntegerOption(request, "--wy", 1, 255, s.yWeight);
  s.areaThreshold = IntegerOption(request, "--area", 1, 50000, s.areaThreshold);
  s.range = request.HasOption("--range") ? ParseRange(request.Option("--range")) : LogSeedGroupingRange(log, image, kSeedStep);
  return s;
}

CliResult Group(const CliRequest& request) {
  const QString method = request.Option("--method");
  if (!QStringList{"white", "centroid", "weighted", "square"}.contains(method))
    throw CliUsageError("--method must be white, centroid, weighted or square, got \"" + method + "\"");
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

// The base name of the files: FOLDER/snipview with --out, else the window's
// own place, the folder "output" beside the program; ".jpg" when the region
// images are written too.
std::optional<PolygonOutputNames> PolygonNamesOf(const CliRequest& request) {
  const bool images = request.HasOption("--save-images"), inf = request.HasOption("--save-inf");
  if (!images && !inf) return std::nullopt;
  const QString program = QCoreApplication::applicationDirPath() + "/snipview";
  QString base = PolygonBaseName(program, images, inf);
  if (request.HasOption("--out")) base = request.Option("--out") + "/" + QFileInfo(base).fileName();
  return PolygonOutputNames::FromBase(base);
}

nlohmann::ordered_json PolygonsJson(const TArrayOfArrayOfTPoint& polygons) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const TArrayOfTPoint& polygon : polygons) {
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    for (const QPoint& p : polygon) points.push_back({p.x(), p.y()});
    list.push_back(points);
  }
  return list;
}

CliResult Polygons(const CliRequest& request) {
  PolygonSettings s;
  if (request.HasOption("--range")) s.range = ParseRange(request.Option("--range"));
  s.distance = IntegerOption(request, "--distance", 1, 255, s.distance);
  s.allowableShift = float(IntegerOption(request, "--shift", 0, 100, int(s.allowableShift)));
  s.areaThreshold = float(IntegerOption(request, "--area", 1, 50000, int(s.areaThreshold)));
  s.xWeight = float(IntegerOption(request, "--wx", 1, 255, int(s.xWeight)));
  s.yWeight = float(IntegerOption(request, "--wy", 1, 255, int(s.yWeight)));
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
  if (names && !polygons.isEmpty()) {
    result.values["result_file"] = names->ResultFile().toStdString();
    result.values["json_file"] = names->JsonFile().toStdString();
  }
  return result;
}

}  // namespace

std::vector<CliCommand> RegionsCliCommands() {
  return {
      {"group", "--method white|centroid|weighted|square IMAGE",
       "colour-range grouping of the image (--range R0,R1,G0,G1,B0,B1 --distance D --wx X --wy Y --area A; "
       "white: --sorted)",
       1, 1, {"--sorted"}, {"--method", "--range", "--distance", "--wx", "--wy", "--area"}, Group},
      {"color-range", "IMAGE", "the colour range of the crop area: min/max, or mean +/- K sigma with --sigma K",
       1, 1, {}, {"--sigma"}, ColorRangeCommand},
      {"polygons", "IMAGE",
       "polygon grouping of the in-range regions (--range R0,R1,G0,G1,B0,B1 --distance D --shift S --area A "
       "--wx X --wy Y; --save-inf writes the result file and its JSON copy, --save-images also the region "
       "images, into --out FOLDER or \"output\" beside the program)",
       1, 1, {"--save-inf", "--save-images"}, {"--range", "--distance", "--shift", "--area", "--wx", "--wy", "--out"},
       Polygons},
  };
}
