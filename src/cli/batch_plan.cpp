/*
 * Reads a JSON batch plan into a BatchPlan: the images, the regions and the measurements. Each
 * fault is reported as a usage error that names its JSON path. ReadBatchPlan opens the file and
 * passes it to ParseBatchPlan. That function refuses over-deep nesting with OffsetBeyondDepth
 * before parsing, bounds the items per image from the raw list lengths, then checks the regions,
 * tries each measurement as a command line, expands the image globs and bounds the total. Items
 * are numbered flat, image first, then region, then measurement (ItemAt). The shard functions pick
 * a slice of the images from "K/N" or from Slurm or Kubernetes job variables.
 */
#include "cli/batch_plan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/file_access.h"
#include "base/numbers.h"
#include "cli/cli.h"

namespace {

using Json = nlohmann::ordered_json;

// The commands a plan may name: those that measure the crop area of an image.
const QStringList kBatchMeasurements = {"sfr", "mtf", "esfr", "snr", "snr-absdev", "colorchecker", "flatfield"};

// A plan that cannot run: exit 2, naming the place of the fault.
CliUsageError PlanError(const QString& path, const QString& what) {
  return CliUsageError("batch plan " + path + ": " + what);
}

// Entries are resolved against the plan's folder. Only an entry whose file-name part holds *, ? or
// [ is a glob, matched in its own directory and sorted by name. Other entries are kept unchecked.
// An empty list, a non-list, or a glob with no match refuses the plan.
QStringList ExpandImages(const Json& images, const QDir& folder) {
  if (!images.is_array() || images.empty()) throw PlanError("$.images", "must be a list of paths and globs");
  QStringList paths;
  for (size_t i = 0; i < images.size(); ++i) {
    const QString where = QString("$.images[%1]").arg(i);
    if (!images[i].is_string()) throw PlanError(where, "must be a path or a glob");
    const QString entry = QString::fromStdString(images[i].get<std::string>());
    const QString path = QDir::cleanPath(folder.filePath(entry));
    const QFileInfo info(path);
    // Only the file-name part is tested, so wildcards in a directory part are taken literally.
    if (!info.fileName().contains(QRegularExpression("[*?\\[]"))) {
      paths << path;  // a missing or odd file fails as its items
      continue;
    }
    const QStringList matches =
        info.dir().entryList({info.fileName()}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    if (matches.isEmpty()) throw PlanError(where, "\"" + entry + "\" matches no file");
    for (const QString& match : matches) paths << info.dir().filePath(match);
  }
  return paths;
}

std::array<double, 4> FourNumbers(const Json& value, const QString& where) {
  if (!value.is_array() || value.size() != 4) throw PlanError(where, "must be four numbers");
  std::array<double, 4> numbers{};
  for (size_t i = 0; i < 4; ++i) {
    if (!value[i].is_number()) throw PlanError(where, "must be four numbers");
    numbers[i] = value[i].get<double>();
  }
  return numbers;
}

BatchRegion ParseRegion(const Json& region, const QString& where) {
  if (!region.is_object() || !region.contains("name") || !region["name"].is_string())
    throw PlanError(where, "must be an object with a \"name\" and a \"crop\" or a \"fraction\"");
  BatchRegion parsed{QString::fromStdString(region["name"].get<std::string>()), {}, {}};
  // Equal answers mean both keys or neither, so exactly one of "crop" and "fraction" is accepted.
  if (region.contains("crop") == region.contains("fraction"))
    throw PlanError(where, "needs either \"crop\" or \"fraction\"");
  if (region.contains("crop")) {
    const auto c = FourNumbers(region["crop"], where + ".crop");
    // The 1e9 bound keeps the casts to int in range. For example, 2.5 and 3e9 are both refused.
    for (double v : c)
      if (v != std::floor(v) || std::fabs(v) > 1e9) throw PlanError(where + ".crop", "must be four integers");
    if (c[2] == 0 || c[3] == 0) throw PlanError(where + ".crop", "needs a width and a height other than 0");
    parsed.crop = QRect(static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2]), static_cast<int>(c[3]));
  } else {
    const auto f = FourNumbers(region["fraction"], where + ".fraction");
    // Each rectangle must fit in the unit square. For example, x 0.5 with w 0.5 passes (x + w =
    // 1), while x 0.6 with w 0.5 is refused.
    if (f[0] < 0 || f[1] < 0 || f[2] <= 0 || f[3] <= 0 || f[0] + f[2] > 1 || f[1] + f[3] > 1)
      throw PlanError(where + ".fraction", "must lie within the image: 0 <= x, y; 0 < w, h; x + w, y + h <= 1");
    parsed.fraction = QRectF(f[0], f[1], f[2], f[3]);
  }
  return parsed;
}

BatchMeasurement ParseMeasurement(const Json& measurement, const QString& where) {
  BatchMeasurement parsed;
  if (measurement.is_string()) {
    parsed.command = QString::fromStdString(measurement.get<std::string>());
  } else if (measurement.is_object() && measurement.contains("command") && measurement["command"].is_string()) {
    parsed.command = QString::fromStdString(measurement["command"].get<std::string>());
    if (measurement.contains("options")) {
      const Json& options = measurement["options"];
      if (!options.is_array()) throw PlanError(where + ".options", "must be a list of strings");
      for (const Json& option : options) {
        if (!option.is_string()) throw PlanError(where + ".options", "must be a list of strings");
        parsed.options << QString::fromStdString(option.get<std::string>());
      }
    }
  } else {
    throw PlanError(where, "must be a command name or {\"command\": …, \"options\": […]}");
  }
  // A bare string and the object form both end here, so any command outside kBatchMeasurements is
  // refused with the allowed list.
  if (!kBatchMeasurements.contains(parsed.command))
    throw PlanError(where, "\"" + parsed.command + "\" is not a measurement of a crop area (" +
                               kBatchMeasurements.join(", ") + ")");
  return parsed;
}

// Parses the plan's text; arrays and objects nested too deep are refused
// before the parser builds anything from them.
Json ParsePlanJson(const QByteArray& bytes) {
  const std::int64_t deep = OffsetBeyondDepth(bytes, kMaxPlanDepth);
  if (deep >= 0)
    throw PlanError("$", QString("nests lists and objects deeper than %1 levels (at byte %2)")
                             .arg(kMaxPlanDepth)
                             .arg(deep));
  try {
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
  } catch (const nlohmann::json::exception& error) {
    throw PlanError("$", QString("is not JSON: ") + error.what());
  }
}

std::vector<BatchMeasurement> ParseMeasurements(const Json& measurements, const QString& settingsFile) {
  if (!measurements.is_array() || measurements.empty())
    throw PlanError("$.measurements", "must be a list of measurements");
  std::vector<BatchMeasurement> parsed;
  for (size_t i = 0; i < measurements.size(); ++i) {
    const QString where = QString("$.measurements[%1]").arg(i);
    parsed.push_back(ParseMeasurement(measurements[i], where));
    try {
      // The full item command line is checked once per measurement with a placeholder 1×1 crop and
      // the image "IMAGE". A bad option therefore fails at plan time under the measurement's path,
      // instead of once per item.
      CheckCommandLine(ItemCommandLine(parsed.back(), QRect(0, 0, 1, 1), "IMAGE", settingsFile));
    } catch (const CliUsageError& error) {
      throw PlanError(where, error.Message());
    }
  }
  return parsed;
}

void RequireItemLimit(std::int64_t items, const QString& what) {
  if (items > kMaxBatchItems)
    throw PlanError("$", QString("has %1 items %2, more than the %3 one batch measures")
                             .arg(items)
                             .arg(what)
                             .arg(kMaxBatchItems));
}

// The length of a list of the plan (|empty| for an empty or missing list),
// before its entries are checked.
std::int64_t ListSize(const Json& plan, const char* name, std::int64_t empty) {
  // A missing, non-list or empty list counts as |empty|; its real check comes later during
  // parsing.
  const auto list = plan.find(name);
  if (list == plan.end() || !list->is_array() || list->empty()) return empty;
  return static_cast<std::int64_t>(list->size());
}

}  // namespace

BatchItem BatchPlan::ItemAt(std::int64_t index) const {
  // With six items per image and three measurements, index 10 gives image 10 / 6 = 1, region 10 %
  // 6 / 3 = 1 and measurement 10 % 3 = 1.
  const std::int64_t perRegion = static_cast<std::int64_t>(measurements.size());
  return {index / ItemsPerImage(), index % ItemsPerImage() / perRegion, index % perRegion};
}

QString BatchPlan::RegionName(std::int64_t region) const {
  // A plan without regions has one region, the whole image, named "image".
  return regions.empty() ? QStringLiteral("image") : regions[region].name;
}

// Counts brackets outside strings and returns the byte offset of the first one that goes beyond
// |maxDepth|, or -1. A backslash skips the next byte, so an escaped quote does not end a string,
// and brackets inside strings never count. With maxDepth 2, "[[[" gives 2.
std::int64_t OffsetBeyondDepth(const QByteArray& json, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (qsizetype i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return -1;
}

BatchPlan ParseBatchPlan(const QByteArray& bytes, const QDir& folder, const QString& settingsFile) {
  const Json plan = ParsePlanJson(bytes);
  if (!plan.is_object()) throw PlanError("$", "must be an object with \"images\", \"regions\" and \"measurements\"");
  // Checked from raw lengths before any entry is parsed. A missing region list counts as one
  // region (the whole image), and a missing measurement list counts as none.
  RequireItemLimit(ListSize(plan, "regions", 1) * ListSize(plan, "measurements", 0), "per image");
  BatchPlan parsed;
  if (plan.contains("regions")) {
    const Json& regions = plan["regions"];
    if (!regions.is_array()) throw PlanError("$.regions", "must be a list");
    for (size_t i = 0; i < regions.size(); ++i)
      parsed.regions.push_back(ParseRegion(regions[i], QString("$.regions[%1]").arg(i)));
  }
  const auto measurements = plan.find("measurements");
  // A missing key is passed as null JSON, so ParseMeasurements refuses it as "must be a list".
  parsed.measurements = ParseMeasurements(measurements == plan.end() ? Json() : *measurements, settingsFile);
  const auto images = plan.find("images");
  parsed.images = ExpandImages(images == plan.end() ? Json() : *images, folder);
  // The total counts the images after glob expansion, so a glob can push a plan over the limit
  // here.
  RequireItemLimit(parsed.ItemCount(), "in all");
  return parsed;
}

BatchPlan ReadBatchPlan(const QString& planFile, const QString& settingsFile) {
  QFile file;
  QString reason;
  // |reason| receives why the file could not be opened and goes into the message.
  if (!OpenRegularFileForReading(planFile, file, reason))
    throw CliUsageError("Cannot read the batch plan \"" + planFile + "\": " + reason);
  return ParseBatchPlan(file.readAll(), QFileInfo(planFile).absoluteDir(), settingsFile);
}

QStringList ItemCommandLine(const BatchMeasurement& m, const QRect& crop, const QString& image,
                            const QString& settingsFile) {
  QStringList line{m.command};
  line << m.options;
  // A colorchecker item gets --no-save added unless the options already hold it.
  if (m.command == "colorchecker" && !m.options.contains("--no-save")) line << "--no-save";  // never saves
  line << "--crop" << QString("%1,%2,%3,%4").arg(crop.x()).arg(crop.y()).arg(crop.width()).arg(crop.height());
  if (!settingsFile.isEmpty()) line << "--settings" << settingsFile;
  // The "--" keeps an image path that begins with a dash from being read as an option.
  return line << "--" << image;
}

// Fractions are scaled to the given image size. The end edges are rounded rather than the width,
// so adjacent fractions stay adjacent. For example, on 1000 pixels, x 0.333 with w 0.333 gives x
// 333 and end 666, so width 333. A region is never less than one pixel wide or high.
QRect RegionRect(const BatchPlan& plan, std::int64_t region, QSize image) {
  if (plan.regions.empty()) return QRect(QPoint(0, 0), image);
  const BatchRegion& r = plan.regions[region];
  if (r.crop) return *r.crop;
  const QRectF& f = *r.fraction;
  const auto at = [](double fraction, int size) { return static_cast<int>(Round(fraction * size)); };
  const int x = at(f.x(), image.width());
  const int y = at(f.y(), image.height());
  return QRect(x, y, std::max(1, at(f.x() + f.width(), image.width()) - x),
               std::max(1, at(f.y() + f.height(), image.height()) - y));
}

BatchShard ParseShard(const QString& text) {
  // "2/4" gives shard 2 of 4. "0/4", "5/4" and "2" are refused. Since 1 <= K <= N, N is at least
  // 1.
  const QStringList parts = text.split('/');
  BatchShard shard;
  if (parts.size() != 2 || !ParseInt32(parts[0], shard.index) || !ParseInt32(parts[1], shard.count) ||
      shard.index < 1 || shard.index > shard.count)
    throw CliUsageError("batch: --shard must be K/N with 1 <= K <= N, or auto; got \"" + text + "\"");
  return shard;
}

namespace {

// An environment variable as an integer; CliUsageError when it is not one.
std::optional<int> IntegerVariable(const char* name) {
  const char* text = std::getenv(name);
  // An unset or empty variable counts as absent; any other text must parse as an integer.
  if (text == nullptr || *text == '\0') return std::nullopt;
  int value = 0;
  if (!ParseInt32(QString::fromLocal8Bit(text), value))
    throw CliUsageError(QString("batch --shard auto: %1 is \"%2\", not an integer").arg(name, text));
  return value;
}

BatchShard CheckedShard(int index, int count, const QString& source) {
  if (count < 1 || index < 1 || index > count)
    throw CliUsageError(QString("batch --shard auto: %1 give shard %2 of %3").arg(source).arg(index).arg(count));
  return {index, count};
}

}  // namespace

BatchShard ShardFromEnvironment(const QString& shardsOption) {
  const std::optional<int> task = IntegerVariable("SLURM_ARRAY_TASK_ID");
  if (task) {
    const std::optional<int> count = IntegerVariable("SLURM_ARRAY_TASK_COUNT");
    const std::optional<int> first = IntegerVariable("SLURM_ARRAY_TASK_MIN");
    if (!count || !first)
      throw CliUsageError("batch --shard auto: SLURM_ARRAY_TASK_ID is set but SLURM_ARRAY_TASK_COUNT or "
                          "SLURM_ARRAY_TASK_MIN is not");
    // Slurm task ids start at SLURM_ARRAY_TASK_MIN. For example, MIN 10, ID 12 and COUNT 4 give
    // shard 3 of 4.
    return CheckedShard(*task - *first + 1, *count, "the SLURM_ARRAY_TASK_* variables");
  }
  const std::optional<int> completion = IntegerVariable("JOB_COMPLETION_INDEX");
  if (!completion)
    throw CliUsageError("batch --shard auto needs SLURM_ARRAY_TASK_ID, SLURM_ARRAY_TASK_COUNT and "
                        "SLURM_ARRAY_TASK_MIN (a Slurm array task) or JOB_COMPLETION_INDEX with --shards N "
                        "(a Kubernetes Indexed Job); none is set");
  int count = 0;
  if (shardsOption.isEmpty() || !ParseInt32(shardsOption, count))
    throw CliUsageError("batch --shard auto: JOB_COMPLETION_INDEX needs --shards N (the Job's completions)");
  // JOB_COMPLETION_INDEX counts from 0, so 1 is added. The shard count comes from --shards, as the
  // environment does not give it.
  return CheckedShard(*completion + 1, count, "JOB_COMPLETION_INDEX and --shards");
}

// Keeps a contiguous slice of the images. Each shard's end is the next shard's start, so every
// image lands in exactly one shard. For example, 10 images in 3 shards give [0,3), [3,6) and
// [6,10).
void KeepShard(BatchPlan& plan, const BatchShard& shard) {
  const qsizetype images = plan.images.size();
  const qsizetype first = images * (shard.index - 1) / shard.count;
  const qsizetype last = images * shard.index / shard.count;
  plan.images = plan.images.mid(first, last - first);
}
