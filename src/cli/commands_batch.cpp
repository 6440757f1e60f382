// The batch: many images x many regions x many measurements in one run, by
// worker processes that each load an image once for all its items and keep
// the embedded interpreter warm across MTF runs; split into shards for a
// cluster, resumed after a stop, and the shards' outputs merged.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <limits>
#include <set>

#include "base/file_access.h"
#include "base/numbers.h"
#include "cli/batch_plan.h"
#include "cli/batch_records.h"
#include "cli/batch_runner.h"
#include "cli/cli.h"

namespace {

using Json = nlohmann::ordered_json;

// Only sets the shared flag; Batch reads it after Measure returns to report the run as stopped
// instead of failed.
void StopOnInterrupt(int) { batchInterrupted = true; }

// ---------------------------------------------------------------- options

int JobsOption(const CliRequest& request) {
  // Without --jobs the count is the number of cores Qt reports. ParseInt32 writes into workers, so
  // a rejected text never reaches the caller because of the throw.
  int workers = QThread::idealThreadCount();
  if (request.HasOption("--jobs")) {
    const QString text = request.Option("--jobs");
    if (!ParseInt32(text, workers) || workers < 1 || workers > 256)
      throw CliUsageError("batch: --jobs must be an integer from 1 to 256, got \"" + text + "\"");
  }
  return workers;
}

std::optional<BatchShard> ShardOption(const CliRequest& request) {
  // --shards only gives the count for --shard auto, so it is rejected both without --shard and
  // with an explicit K/N.
  if (!request.HasOption("--shard")) {
    if (request.HasOption("--shards")) throw CliUsageError("batch: --shards goes with --shard auto");
    return std::nullopt;
  }
  const QString text = request.Option("--shard");
  // auto takes K and N from the environment, passing the --shards text along for the Kubernetes
  // form.
  if (text == "auto") return ShardFromEnvironment(request.Option("--shards"));
  if (request.HasOption("--shards")) throw CliUsageError("batch: --shards goes with --shard auto");
  return ParseShard(text);
}

QString FormatOption(const CliRequest& request) {
  // jsonl unless --format says otherwise; any other word is a usage error.
  const QString format = request.HasOption("--format") ? request.Option("--format") : QStringLiteral("jsonl");
  if (format != "jsonl" && format != "csv")
    throw CliUsageError("batch: --format must be jsonl or csv, got \"" + format + "\"");
  return format;
}

// ---------------------------------------------------------------- files

// What a path names: the file (device and inode) where it exists, else the
// path itself within its folder's real path.
QString FileIdentity(const QString& path) {
  struct stat info {};
  // When the file exists, device and inode identify it, so "a.jsonl", "./a.jsonl", a hard link or
  // a symbolic link to it all give the same identity.
  if (::stat(PathBytes(path).constData(), &info) == 0) return QString("inode %1:%2").arg(info.st_dev).arg(info.st_ino);
  const QFileInfo file(path);
  // A file not yet made is named by its folder's canonical path plus its name, so "out/../x.csv"
  // and "x.csv" match. When the folder itself is missing, canonicalFilePath is empty and the
  // absolute path stands in.
  const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
  return (folder.isEmpty() ? file.absolutePath() : folder) + "/" + file.fileName();
}

// An output must not be one of the inputs, nor the other output: the run
// would destroy what it reads.
void RequireOutputsApart(const std::vector<std::pair<QString, QString>>& outputs, const QStringList& inputs) {
  // With neither output given, nothing can clash, so the inputs are not examined.
  if (std::all_of(outputs.begin(), outputs.end(), [](const auto& output) { return output.second.isEmpty(); })) return;
  std::map<QString, QString> named;  // identity -> what it is
  for (const QString& input : inputs) named.emplace(FileIdentity(input), "the input \"" + input + "\"");
  for (const auto& [option, output] : outputs) {
    if (output.isEmpty()) continue;
    // emplace fails when the identity is already in the map, either an input or the output placed
    // before it. For example, --out plan.json throws "--out "plan.json" names the input
    // "plan.json"", and --summary naming the --out file names --out.
    const auto [found, fresh] = named.emplace(FileIdentity(output), option + " \"" + output + "\"");
    if (!fresh) throw CliUsageError(option + " \"" + output + "\" names " + found->second + ": choose another file");
  }
}

// Before any work: an output that cannot be written stops the run.
void RequireWritableOutput(const QString& fileName) {
  // An empty name means the standard stream, which needs no check.
  if (fileName.isEmpty()) return;
  RequireOutputFile(fileName);
  const QString folder = QFileInfo(fileName).absolutePath();
  // Checking the folder before any measuring makes a bad path fail at once instead of after a long
  // run.
  if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable())
    throw CliUsageError("Cannot write \"" + fileName + "\": its folder does not exist or cannot be written");
}

void WriteLines(const QString& fileName, const QStringList& lines) {
  // Every line, the last included, ends in a newline.
  const QByteArray bytes = (lines.join('\n') + '\n').toUtf8();
  QString reason;
  if (!WriteWholeFile(fileName, bytes, reason)) throw CliUsageError("Cannot write \"" + fileName + "\": " + reason);
}

// ---------------------------------------------------------------- resuming

bool RecordIsItem(const BatchPlan& plan, const BatchRecord& record, std::int64_t index) {
  // ItemAt maps the flat index to image, region and measurement numbers; a record is that item
  // only when all three of its names match.
  const BatchItem item = plan.ItemAt(index);
  return record["image"] == plan.images[item.image].toStdString() &&
         record["region"] == plan.RegionName(item.region).toStdString() &&
         record["measurement"] == plan.measurements[item.measurement].command.toStdString();
}

// Counts the records an earlier run of the same plan wrote to |outFile| (the
// first items, in order), drops a torn last line, and gives the number of
// items already measured. CliUsageError when the file holds other records.
std::int64_t RecordedItems(const BatchPlan& plan, const QString& outFile, RecordOutput& output) {
  // Without the file there is nothing to resume: the run starts at item 0 and Open(resume) makes
  // the file.
  if (KindOfFile(outFile) == FileKind::Missing) return 0;
  QFile file;
  QString reason;
  if (!OpenRegularFileForReading(outFile, file, reason))
    throw CliUsageError("Cannot resume from \"" + outFile + "\": " + reason);
  JsonLinesReader reader(file);
  BatchRecord record;
  std::int64_t items = 0;
  while (reader.Next(record)) {
    // Records must be exactly the plan's first items in order; a record beyond ItemCount or out of
    // place ends the resume instead of being skipped.
    if (items == plan.ItemCount() || !RecordIsItem(plan, record, items))
      throw CliUsageError(QString("Cannot resume from \"%1\": line %2 is not item %3 of this plan")
                              .arg(outFile).arg(reader.LineNumber()).arg(items + 1));
    // Tallying the earlier records makes the final summary and counts cover the whole plan, not
    // only the items measured this time.
    output.Tally(record);
    ++items;
  }
  // A damaged line in the middle is an error; only an incomplete last line, from a run stopped
  // mid-write, is dropped below.
  if (reader.Damaged())
    throw CliUsageError(QString("Cannot resume from \"%1\": line %2 is not a record").arg(outFile).arg(reader.LineNumber()));
  file.close();
  // The file is closed first, then cut back to CompleteBytes, the end of its last whole line, so
  // appending starts on a fresh line.
  if (reader.Torn() && !QFile::resize(PathFromBytes(PathBytes(outFile)), reader.CompleteBytes()))
    throw CliUsageError("Cannot resume from \"" + outFile + "\": its torn last line cannot be dropped");
  return items;
}

// ---------------------------------------------------------------- batch

QStringList WorkerArguments(const CliRequest& request, const std::optional<BatchShard>& shard) {
  // The plan path is made absolute so the worker reads the same file whatever its working
  // directory. --shard is passed on so the worker's KeepShard keeps the same items and item
  // indices agree. --out, --summary, --format and --resume are not passed, because the worker
  // branch of Batch returns before using them.
  QStringList arguments{"batch", QFileInfo(request.arguments.at(0)).absoluteFilePath(), "--worker"};
  if (shard) arguments << "--shard" << QString("%1/%2").arg(shard->index).arg(shard->count);
  if (!request.settingsFile.isEmpty()) arguments << "--settings" << request.settingsFile;
  if (request.HasOption("--no-curves")) arguments << "--no-curves";
  return arguments;
}

void Measure(const CliRequest& request, const BatchPlan& plan, const std::optional<BatchShard>& shard,
             std::int64_t first, RecordOutput& output) {
  const BatchSettings settings{request.settingsFile, request.HasOption("--no-curves")};
  const std::int64_t left = plan.ItemCount() - first;
  // Never more workers than items left, and at least one. Example: 10 items, 8 resumed, --jobs 4
  // gives min(4, 2) = 2 workers; 0 left gives 1, which measures in this process.
  const int workers = static_cast<int>(std::min<std::int64_t>(JobsOption(request), std::max<std::int64_t>(1, left)));
  // The flag is cleared and the handler installed just for the measuring, and the previous handler
  // is put back afterwards.
  batchInterrupted = false;
  const auto previous = std::signal(SIGINT, StopOnInterrupt);
  if (workers <= 1) {
    MeasureInProcess(plan, settings, first, output);
  } else {
    MeasureOnWorkers(plan, QCoreApplication::applicationFilePath(), WorkerArguments(request, shard), workers, first,
                     output);
  }
  std::signal(SIGINT, previous);
}

// The outputs are checked against every plan image before KeepShard, so an output cannot name even
// an image of another shard. A worker leaves right after sharding. The resume checks come next,
// then the file checks, and the earlier records are counted and trimmed before Open appends.
CliResult Batch(const CliRequest& request) {
  const QString planFile = request.arguments.at(0);
  BatchPlan plan = ReadBatchPlan(planFile, request.settingsFile);
  const std::optional<BatchShard> shard = ShardOption(request);
  const bool resume = request.HasOption("--resume");
  const QString format = FormatOption(request);
  const QString outFile = request.Option("--out");
  const QString summaryFile = request.Option("--summary");
  QStringList inputs = plan.images;
  inputs << planFile;
  if (!request.settingsFile.isEmpty()) inputs << request.settingsFile;
  RequireOutputsApart({{"--out", outFile}, {"--summary", summaryFile}}, inputs);
  if (shard) KeepShard(plan, *shard);
  if (request.HasOption("--worker")) {
    ServeAsWorker(plan, {request.settingsFile, request.HasOption("--no-curves")});
    return {};
  }
  if (resume && (outFile.isEmpty() || format != "jsonl"))
    throw CliUsageError("batch: --resume carries on a JSON Lines file: give --out FILE (and no --format csv)");
  RequireWritableOutput(outFile);
  RequireWritableOutput(summaryFile);

  QElapsedTimer clock;
  clock.start();
  RecordOutput output(format, outFile);
  const std::int64_t first = resume ? RecordedItems(plan, outFile, output) : 0;
  output.Open(resume);
  output.ShowProgress(first, plan.ItemCount());
  Measure(request, plan, shard, first, output);

  CliResult result;
  result.lines = output.Finish();
  // Without --summary the summary lines go into the report.
  if (summaryFile.isEmpty()) {
    result.report = output.Summary().Lines();
  } else {
    WriteLines(summaryFile, output.Summary().Lines());
  }
  // items counts the shard's items after KeepShard; resumed is the number taken from the earlier
  // file.
  result.values["items"] = plan.ItemCount();
  result.values["resumed"] = first;
  result.values["written"] = output.Written();
  result.values["failed"] = output.Failed();
  result.values["seconds"] = clock.elapsed() / 1000.0;
  // An interrupted run is reported as stopped even when some items also failed.
  if (batchInterrupted) {
    result.ok = false;
    result.failure = QString("stopped after %1 of %2 items").arg(output.Written()).arg(plan.ItemCount());
  } else if (output.Failed() > 0) {
    result.ok = false;
    result.failure = QString("%1 of %2 items failed").arg(output.Failed()).arg(plan.ItemCount());
  }
  return result;
}

// ---------------------------------------------------------------- merging

bool IsCsvPart(const QString& part) {
  QFile file;
  QString reason;
  if (!OpenRegularFileForReading(part, file, reason)) return false;
  // A CSV output starts with its header, whose first column is image. A part that cannot be opened
  // counts as JSON Lines, and MergeJsonLines then reports why it cannot be read.
  return file.peek(6) == "image,";
}

// Copies the records of JSON Lines parts into |out|; the reason of the first
// missing or damaged part, empty when all were whole.
QString MergeJsonLines(const QStringList& parts, QIODevice& out, RecordOutput& tally) {
  // Records are written as they are read, so a later bad part leaves partial output in |out|;
  // WriteMerged then cancels it.
  for (const QString& part : parts) {
    QFile file;
    QString reason;
    if (!OpenRegularFileForReading(part, file, reason)) return "part \"" + part + "\": " + reason;
    JsonLinesReader reader(file);
    BatchRecord record;
    while (reader.Next(record)) {
      tally.Tally(record);
      out.write(QByteArray::fromStdString(record.dump()) + '\n');
    }
    // Unlike resuming, a torn last line is refused here, because a merged file must hold every
    // item of every shard.
    if (reader.Damaged() || reader.Torn())
      return QString("part \"%1\": line %2 is %3").arg(part).arg(reader.LineNumber())
          .arg(reader.Torn() ? "cut short (its run was stopped)" : "not a record");
  }
  return {};
}

QString MergeCsv(const QStringList& parts, CsvTable& table, RecordOutput& tally) {
  for (const QString& part : parts) {
    QByteArray bytes;
    QString reason;
    // Each CSV part is read whole and parsed into records; damaged receives the number of the
    // first bad line.
    if (!ReadRegularFile(part, std::numeric_limits<int>::max(), bytes, reason)) return "part \"" + part + "\": " + reason;
    std::vector<BatchRecord> records;
    qint64 damaged = 0;
    if (!ParseCsvRecords(bytes, records, damaged))
      return QString("part \"%1\": line %2 is not a record of a batch").arg(part).arg(damaged);
    for (const BatchRecord& record : records) {
      tally.Tally(record);
      table.Add(record);
    }
  }
  return {};
}

// Writes the merged records; the reason of a missing or damaged part.
QString WriteMerged(const QString& outFile, const QStringList& parts, RecordOutput& tally) {
  // The first part alone decides the format; every later part is read as that same format.
  if (IsCsvPart(parts.front())) {
    CsvTable table;
    const QString failure = MergeCsv(parts, table, tally);
    // Splitting drops the empty last piece after the final newline, and WriteLines puts it back,
    // so OUT ends in exactly one newline.
    if (failure.isEmpty()) WriteLines(outFile, QString::fromUtf8(table.Text()).split('\n', Qt::SkipEmptyParts));
    return failure;
  }
  // QSaveFile writes beside OUT and replaces it only on commit, so cancelWriting leaves an
  // existing OUT as it was: nothing is written.
  QSaveFile out(PathFromBytes(PathBytes(outFile)));
  if (!out.open(QIODevice::WriteOnly)) throw CliUsageError("Cannot write \"" + outFile + "\": " + out.errorString());
  const QString failure = MergeJsonLines(parts, out, tally);
  if (!failure.isEmpty()) {
    out.cancelWriting();
    return failure;
  }
  if (!out.commit()) throw CliUsageError("Cannot write \"" + outFile + "\": " + out.errorString());
  return {};
}

// The command table requires at least two arguments, so there is always an OUT and at least one
// part.
CliResult BatchMerge(const CliRequest& request) {
  const QString outFile = request.arguments.at(0);
  const QStringList parts = request.arguments.mid(1);
  const QString summaryFile = request.Option("--summary");
  RequireOutputsApart({{"OUT", outFile}, {"--summary", summaryFile}}, parts);
  RequireWritableOutput(outFile);
  RequireWritableOutput(summaryFile);
  // A RecordOutput with no file name, used only to count records and build the summary.
  RecordOutput tally("jsonl", QString());
  CliResult result;
  result.failure = WriteMerged(outFile, parts, tally);
  if (!result.failure.isEmpty()) {
    result.ok = false;
    return result;
  }
  if (summaryFile.isEmpty()) {
    result.report = tally.Summary().Lines();
  } else {
    WriteLines(summaryFile, tally.Summary().Lines());
  }
  result.values["parts"] = parts.size();
  result.values["written"] = tally.Written();
  result.values["failed"] = tally.Failed();
  if (tally.Failed() > 0) {
    result.ok = false;
    // Failures are counted against the records merged, since the plan is not read here.
    result.failure = QString("%1 of %2 items failed").arg(tally.Failed()).arg(tally.Written());
  }
  return result;
}

}  // namespace

// Parses the plan bytes against the given folder and discards the result.
void CheckBatchPlan(const QByteArray& bytes, const QString& folder) { ParseBatchPlan(bytes, QDir(folder), QString()); }

// Each entry gives the name, the usage, the summary, the least and greatest argument counts, the
// switches, the options that take a value, and the handler. batch-merge takes OUT plus any number
// of parts, up to int's maximum.
std::vector<CliCommand> BatchCliCommands() {
  return {
      {"batch",
       "PLAN [--jobs N] [--out FILE] [--format jsonl|csv] [--summary FILE] [--no-curves] [--shard K/N|auto "
       "[--shards N]] [--resume]",
       "measure images x regions x measurements of a JSON plan; one record per item", 1, 1,
       {"--worker", "--resume", "--no-curves"},
       {"--jobs", "--out", "--format", "--summary", "--shard", "--shards"}, Batch},
      {"batch-merge", "OUT PART... [--summary FILE]",
       "join the outputs of a batch's shards (given in shard order) into one file with its summary", 2,
       std::numeric_limits<int>::max(), {}, {"--summary"}, BatchMerge},
  };
}
