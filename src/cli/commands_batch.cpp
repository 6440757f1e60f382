// The batch: many images x many regions x many measurements in one run, by
// worker processes that each load an image once for all its items and keep
// the embedded interpreter warm across MTF runs.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <map>
#include <memory>

#include "base/file_access.h"
#include "base/numbers.h"
#include "cli/cli.h"

namespace {

using Json = nlohmann::ordered_json;

// The commands a plan may name: those that measure the crop area of an image.
const QStringList kBatchMeasurements = {"sfr", "mtf", "esfr", "snr", "snr-absdev", "colorchecker"};

struct BatchRegion {
  QString name;
  std::optional<QRect> crop;            // image pixels
  std::optional<QRectF> fraction;       // of the image size
};

struct BatchMeasurement {
  QString command;
  QStringList options;
};

struct BatchPlan {
  QStringList images;
  std::vector<BatchRegion> regions;  // empty: the whole image
  std::vector<BatchMeasurement> measurements;

  int RegionCount() const { return regions.empty() ? 1 : static_cast<int>(regions.size()); }
  int ItemsPerImage() const { return RegionCount() * static_cast<int>(measurements.size()); }
  int ItemCount() const { return static_cast<int>(images.size()) * ItemsPerImage(); }
};

// A plan that cannot run: exit 2, naming the place of the fault.
CliUsageError PlanError(const QString& path, const QString& what) {
  return CliUsageError("batch plan " + path + ": " + what);
}

// ---------------------------------------------------------------- the plan

QStringList ExpandImages(const Json& images, const QDir& folder) {
  if (!images.is_array() || images.empty()) throw PlanError("$.images", "must be a list of paths and globs");
  QStringList paths;
  for (size_t i = 0; i < images.size(); ++i) {
    const QString where = QString("$.images[%1]").arg(i);
    if (!images[i].is_string()) throw PlanError(where, "must be a path or a glob");
    const QString entry = QString::fromStdString(images[i].get<std::string>());
    const QString path = QDir::cleanPath(folder.filePath(entry));
    const QFileInfo info(path);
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
  if (region.contains("crop") == region.contains("fraction"))
    throw PlanError(where, "needs either \"crop\" or \"fraction\"");
  if (region.contains("crop")) {
    const auto c = FourNumbers(region["crop"], where + ".crop");
    for (double v : c)
      if (v != std::floor(v) || std::fabs(v) > 1e9) throw PlanError(where + ".crop", "must be four integers");
    if (c[2] == 0 || c[3] == 0) throw PlanError(where + ".crop", "needs a width and a height other than 0");
    parsed.crop = QRect(static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2]), static_cast<int>(c[3]));
  } else {
    const auto f = FourNumbers(region["fraction"], where + ".fraction");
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
  if (!kBatchMeasurements.contains(parsed.command))
    throw PlanError(where, "\"" + parsed.command + "\" is not a measurement of a crop area (" +
                               kBatchMeasurements.join(", ") + ")");
  return parsed;
}

// The command line of one item; the chart measurement never saves.
QStringList ItemCommandLine(const BatchMeasurement& m, const QRect& crop, const QString& image,
                            const QString& settings) {
  QStringList line{m.command};
  line << m.options;
  if (m.command == "colorchecker" && !m.options.contains("--no-save")) line << "--no-save";
  line << "--crop" << QString("%1,%2,%3,%4").arg(crop.x()).arg(crop.y()).arg(crop.width()).arg(crop.height());
  if (!settings.isEmpty()) line << "--settings" << settings;
  return line << "--" << image;
}

// The plan in |bytes|; image paths are relative to |folder|.
BatchPlan ParsePlan(const QByteArray& bytes, const QDir& folder, const QString& settings) {
  Json plan;
  try {
    plan = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
  } catch (const nlohmann::json::exception& error) {
    throw PlanError("$", QString("is not JSON: ") + error.what());
  }
  if (!plan.is_object()) throw PlanError("$", "must be an object with \"images\", \"regions\" and \"measurements\"");
  BatchPlan parsed;
  parsed.images = ExpandImages(plan.value("images", Json()), folder);
  if (plan.contains("regions")) {
    const Json& regions = plan["regions"];
    if (!regions.is_array()) throw PlanError("$.regions", "must be a list");
    for (size_t i = 0; i < regions.size(); ++i)
      parsed.regions.push_back(ParseRegion(regions[i], QString("$.regions[%1]").arg(i)));
  }
  const Json measurements = plan.value("measurements", Json());
  if (!measurements.is_array() || measurements.empty())
    throw PlanError("$.measurements", "must be a list of measurements");
  for (size_t i = 0; i < measurements.size(); ++i) {
    const QString where = QString("$.measurements[%1]").arg(i);
    parsed.measurements.push_back(ParseMeasurement(measurements[i], where));
    try {
      CheckCommandLine(ItemCommandLine(parsed.measurements.back(), QRect(0, 0, 1, 1), "IMAGE", settings));
    } catch (const CliUsageError& error) {
      throw PlanError(where, error.Message());
    }
  }
  return parsed;
}

BatchPlan ReadPlan(const QString& planFile, const QString& settings) {
  QFile file;
  QString reason;
  if (!OpenRegularFileForReading(planFile, file, reason))
    throw CliUsageError("Cannot read the batch plan \"" + planFile + "\": " + reason);
  return ParsePlan(file.readAll(), QFileInfo(planFile).absoluteDir(), settings);
}

// ---------------------------------------------------------------- items

QRect RegionRect(const BatchPlan& plan, int region, QSize image) {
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

QString RegionName(const BatchPlan& plan, int region) {
  return plan.regions.empty() ? QStringLiteral("image") : plan.regions[region].name;
}

Json Record(const BatchPlan& plan, int image, int region, int measurement) {
  Json record;
  record["image"] = plan.images[image].toStdString();
  record["region"] = RegionName(plan, region).toStdString();
  record["measurement"] = plan.measurements[measurement].command.toStdString();
  return record;
}

void FillRecord(Json& record, const CliResult& result, double ms) {
  record["ok"] = result.ok;
  record["values"] = result.values;
  record["lines"] = Json::array();
  for (const QString& line : result.lines) record["lines"].push_back(line.toStdString());
  record["ms"] = ms;
  if (!result.ok)
    record["error"] = (result.failure.isEmpty() ? result.lines.value(result.lines.size() - 1) : result.failure).toStdString();
}

void FailRecord(Json& record, const QString& error, double ms) {
  CliResult failed;
  failed.ok = false;
  failed.failure = error;
  FillRecord(record, failed, ms);
}

// Measures every item of one image, loading it once; |deliver| gets each record
// with its index in the plan's order (image, region, measurement).
void MeasureImage(const BatchPlan& plan, int image, const QString& settings,
                  const std::function<void(int, Json)>& deliver) {
  const QString path = plan.images[image];
  const int first = image * plan.ItemsPerImage();
  QElapsedTimer clock;
  clock.start();
  PixelBuffer picture;
  QString loadError;
  try {
    picture = ReadInputImage(path);
  } catch (const CliUsageError& error) {
    loadError = error.Message();
  }
  const PreloadedImage preloaded(path, picture);
  int index = first;
  for (int region = 0; region < plan.RegionCount(); ++region) {
    for (int m = 0; m < static_cast<int>(plan.measurements.size()); ++m, ++index) {
      Json record = Record(plan, image, region, m);
      if (!loadError.isEmpty()) {
        FailRecord(record, loadError, 0);
      } else {
        clock.restart();
        const QRect crop = RegionRect(plan, region, picture.size());
        try {
          const CliResult result = RunCommandLine(ItemCommandLine(plan.measurements[m], crop, path, settings));
          FillRecord(record, result, clock.nsecsElapsed() / 1e6);
        } catch (const CliUsageError& error) {
          FailRecord(record, error.Message(), clock.nsecsElapsed() / 1e6);
        }
      }
      deliver(index, std::move(record));
    }
  }
}

// ---------------------------------------------------------------- output

// The scalar figures of a record's values, nested members joined with ".".
void FlattenValues(const Json& value, const std::string& prefix, std::vector<std::pair<std::string, Json>>& out) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items())
      FlattenValues(member, prefix.empty() ? key : prefix + "." + key, out);
  } else if (!value.is_array()) {
    out.emplace_back(prefix, value);
  }
}

QString CsvField(const std::string& text) {
  QString field = QString::fromStdString(text);
  if (field.contains(QRegularExpression("[\",\\n\\r]"))) field = "\"" + field.replace("\"", "\"\"") + "\"";
  return field;
}

QString CsvValue(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return CsvField(value.get<std::string>());
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number()) return FormatGeneral(value.get<double>());
  return CsvField(value.dump());
}

QStringList CsvLines(const std::vector<Json>& records) {
  std::vector<std::string> columns;
  for (const Json& record : records) {
    std::vector<std::pair<std::string, Json>> values;
    FlattenValues(record["values"], "", values);
    for (const auto& [name, value] : values)
      if (std::find(columns.begin(), columns.end(), name) == columns.end()) columns.push_back(name);
  }
  QStringList header{"image", "region", "measurement", "ok", "ms", "error"};
  for (const std::string& column : columns) header << CsvField(column);
  QStringList lines{header.join(',')};
  for (const Json& record : records) {
    std::vector<std::pair<std::string, Json>> values;
    FlattenValues(record["values"], "", values);
    QStringList fields{CsvValue(record["image"]), CsvValue(record["region"]), CsvValue(record["measurement"]),
                       CsvValue(record["ok"]), CsvValue(record["ms"]), CsvValue(record.value("error", Json()))};
    for (const std::string& column : columns) {
      const auto found = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == column; });
      fields << (found == values.end() ? QString() : CsvValue(found->second));
    }
    lines << fields.join(',');
  }
  return lines;
}

QStringList RecordLines(const std::vector<Json>& records, const QString& format) {
  if (format == "csv") return CsvLines(records);
  QStringList lines;
  for (const Json& record : records) lines << QString::fromStdString(record.dump());
  return lines;
}

// Per region and measurement, the count, minimum, mean, maximum and standard
// deviation of each figure over the images where it was measured.
QStringList Summary(const std::vector<Json>& records) {
  struct Figures {
    std::vector<double> samples;
  };
  std::vector<std::pair<std::string, Figures>> table;
  for (const Json& record : records) {
    if (!record.value("ok", false)) continue;
    std::vector<std::pair<std::string, Json>> values;
    FlattenValues(record["values"], "", values);
    for (const auto& [name, value] : values) {
      if (!value.is_number()) continue;
      const std::string key = record["region"].get<std::string>() + " " +
                              record["measurement"].get<std::string>() + " " + name;
      auto found = std::find_if(table.begin(), table.end(), [&](const auto& row) { return row.first == key; });
      if (found == table.end()) found = table.insert(table.end(), {key, {}});
      found->second.samples.push_back(value.get<double>());
    }
  }
  QStringList lines;
  for (const auto& [key, figures] : table) {
    const std::vector<double>& s = figures.samples;
    const double n = static_cast<double>(s.size());
    // Summed as distances from the least value, so that equal figures give
    // exactly their value and a deviation of 0.
    const double least = *std::min_element(s.begin(), s.end());
    double sum = 0;
    for (double v : s) sum += v - least;
    const double mean = least + sum / n;
    double squares = 0;
    for (double v : s) squares += (v - mean) * (v - mean);
    const double deviation = s.size() > 1 ? std::sqrt(squares / (n - 1)) : 0.0;
    lines << QString("%1: n=%2 min=%3 mean=%4 max=%5 sd=%6")
                 .arg(QString::fromStdString(key))
                 .arg(s.size())
                 .arg(FormatGeneral(least))
                 .arg(FormatGeneral(mean))
                 .arg(FormatGeneral(*std::max_element(s.begin(), s.end())))
                 .arg(FormatGeneral(deviation));
  }
  return lines;
}

// ---------------------------------------------------------------- running

std::atomic<bool> interrupted{false};

void StopOnInterrupt(int) { interrupted = true; }

// Shows done/total, the rate and the time left on a terminal; silent
// otherwise.
class Progress {
 public:
  explicit Progress(int total) : total_(total), show_(isatty(STDERR_FILENO)) { clock_.start(); }
  void Step(int done) {
    if (!show_) return;
    const double seconds = clock_.elapsed() / 1000.0;
    const double rate = seconds > 0 ? done / seconds : 0.0;
    const double left = rate > 0 ? (total_ - done) / rate : 0.0;
    fprintf(stderr, "\rbatch: %d/%d items, %.1f items/s, %.0f s left   ", done, total_, rate, left);
    if (done == total_) fprintf(stderr, "\n");
    fflush(stderr);
  }

 private:
  int total_;
  bool show_;
  QElapsedTimer clock_;
};

// One worker's share: the images |worker|, |worker| + |workers|, …, as lines
// {"index": i, "record": {…}} on standard output.
void RunWorker(const BatchPlan& plan, int worker, int workers, const QString& settings) {
  for (int image = worker; image < static_cast<int>(plan.images.size()); image += workers)
    MeasureImage(plan, image, settings, [](int index, Json record) {
      const Json line = {{"index", index}, {"record", std::move(record)}};
      fprintf(stdout, "%s\n", line.dump().c_str());
      fflush(stdout);
    });
}

// Runs the plan on |workers| processes (in this process for one) and gives
// the records in the plan's order; on Ctrl+C the records done so far.
std::vector<Json> RunPlan(const BatchPlan& plan, const QString& planFile, int workers, const QString& settings) {
  std::vector<std::optional<Json>> byIndex(plan.ItemCount());
  int done = 0;
  Progress progress(plan.ItemCount());
  const auto keep = [&](int index, Json record) {
    byIndex.at(index) = std::move(record);
    progress.Step(++done);
  };
  if (workers <= 1) {
    for (int image = 0; image < static_cast<int>(plan.images.size()) && !interrupted; ++image)
      MeasureImage(plan, image, settings, keep);
  } else {
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 0; w < workers; ++w) {
      auto process = std::make_unique<QProcess>();
      process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      QStringList arguments{"batch", planFile, "--worker", QString("%1/%2").arg(w).arg(workers)};
      if (!settings.isEmpty()) arguments << "--settings" << settings;
      process->start(QCoreApplication::applicationFilePath(), arguments, QIODevice::ReadOnly);
      processes.push_back(std::move(process));
    }
    const auto readLines = [&](QProcess& process) {
      while (process.canReadLine()) {
        const QByteArray line = process.readLine();
        try {
          Json parsed = Json::parse(line.constData(), line.constData() + line.size());
          keep(parsed["index"].get<int>(), std::move(parsed["record"]));
        } catch (const std::exception&) {
          // a torn line of a worker that was stopped
        }
      }
    };
    bool running = true;
    while (running && !interrupted) {
      running = false;
      for (auto& process : processes) {
        if (process->state() != QProcess::NotRunning) {
          running = true;
          process->waitForReadyRead(20);
        }
        readLines(*process);
      }
    }
    for (auto& process : processes) {
      if (interrupted) process->kill();
      process->waitForFinished();
      readLines(*process);
    }
  }
  // Items of an image whose worker died unexpectedly count as failed.
  std::vector<Json> records;
  for (int index = 0; index < plan.ItemCount(); ++index) {
    if (byIndex[index]) {
      records.push_back(std::move(*byIndex[index]));
    } else if (!interrupted) {
      const int perImage = plan.ItemsPerImage();
      const int perRegion = static_cast<int>(plan.measurements.size());
      Json record = Record(plan, index / perImage, index % perImage / perRegion, index % perRegion);
      FailRecord(record, "the worker measuring this image stopped", 0);
      records.push_back(std::move(record));
    }
  }
  return records;
}

int WorkerCount(const CliRequest& request, int images) {
  int workers = QThread::idealThreadCount();
  if (request.HasOption("--jobs")) {
    const QString text = request.Option("--jobs");
    if (!ParseInt32(text, workers) || workers < 1 || workers > 256)
      throw CliUsageError("batch: --jobs must be an integer from 1 to 256, got \"" + text + "\"");
  }
  return std::max(1, std::min(workers, images));
}

// Before any work: an output that cannot be written stops the run.
void RequireWritableOutput(const QString& fileName) {
  if (fileName.isEmpty()) return;
  RequireOutputFile(fileName);
  const QString folder = QFileInfo(fileName).absolutePath();
  if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable())
    throw CliUsageError("Cannot write \"" + fileName + "\": its folder does not exist or cannot be written");
}

void WriteOutput(const QString& fileName, const QStringList& lines) {
  const QByteArray bytes = (lines.join('\n') + '\n').toUtf8();
  QString reason;
  if (!WriteWholeFile(fileName, bytes, reason)) throw CliUsageError("Cannot write \"" + fileName + "\": " + reason);
}

CliResult Batch(const CliRequest& request) {
  const QString planFile = request.arguments.at(0);
  const BatchPlan plan = ReadPlan(planFile, request.settingsFile);
  if (request.HasOption("--worker")) {
    const QStringList share = request.Option("--worker").split('/');
    int worker = 0, workers = 0;
    if (share.size() != 2 || !ParseInt32(share[0], worker) || !ParseInt32(share[1], workers) || workers < 1 ||
        worker < 0 || worker >= workers)
      throw CliUsageError("batch: --worker must be I/N");
    RunWorker(plan, worker, workers, request.settingsFile);
    CliResult quiet;
    return quiet;
  }
  const QString format = request.HasOption("--format") ? request.Option("--format") : QStringLiteral("jsonl");
  if (format != "jsonl" && format != "csv") throw CliUsageError("batch: --format must be jsonl or csv, got \"" + format + "\"");
  const QString outFile = request.Option("--out");
  const QString summaryFile = request.Option("--summary");
  RequireWritableOutput(outFile);
  RequireWritableOutput(summaryFile);

  interrupted = false;
  const auto previous = std::signal(SIGINT, StopOnInterrupt);
  QElapsedTimer clock;
  clock.start();
  const std::vector<Json> records =
      RunPlan(plan, QFileInfo(planFile).absoluteFilePath(), WorkerCount(request, static_cast<int>(plan.images.size())),
              request.settingsFile);
  std::signal(SIGINT, previous);

  CliResult result;
  const QStringList lines = RecordLines(records, format);
  if (outFile.isEmpty()) {
    result.lines = lines;
  } else {
    WriteOutput(outFile, lines);
  }
  const QStringList summary = Summary(records);
  if (summaryFile.isEmpty()) {
    result.report = summary;
  } else {
    WriteOutput(summaryFile, summary);
  }
  const int failed = static_cast<int>(std::count_if(records.begin(), records.end(),
                                                    [](const Json& r) { return !r.value("ok", false); }));
  result.values["items"] = plan.ItemCount();
  result.values["written"] = records.size();
  result.values["failed"] = failed;
  result.values["seconds"] = clock.elapsed() / 1000.0;
  if (interrupted) {
    result.ok = false;
    result.failure = QString("stopped after %1 of %2 items").arg(records.size()).arg(plan.ItemCount());
  } else if (failed > 0) {
    result.ok = false;
    result.failure = QString("%1 of %2 items failed").arg(failed).arg(plan.ItemCount());
  }
  return result;
}

}  // namespace

void CheckBatchPlan(const QByteArray& bytes, const QString& folder) { ParsePlan(bytes, QDir(folder), QString()); }

std::vector<CliCommand> BatchCliCommands() {
  return {
      {"batch", "PLAN [--jobs N] [--out FILE] [--format jsonl|csv] [--summary FILE]",
       "measure images x regions x measurements of a JSON plan; one record per item", 1, 1, {},
       {"--jobs", "--out", "--format", "--summary", "--worker"}, Batch},
  };
}
