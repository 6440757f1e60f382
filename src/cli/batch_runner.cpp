/*
 * Measures batch items in this process or on worker processes and puts the records out.
 * ItemMeasurer keeps one image loaded across consecutive items and runs each item as a command
 * line. RecordOutput tallies every record into a summary, then streams JSON Lines to a file, keeps
 * them as lines, or gathers CSV until Finish. MeasureOnWorkers starts processes that run
 * ServeAsWorker; these answer "first count" requests on stdin with one JSON line per item.
 * WorkerPool puts those answers back into plan order. batchInterrupted is checked by both run
 * loops, and no new item starts once it is set.
 */
#include "cli/batch_runner.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_access.h"
#include "cli/cli.h"

std::atomic<bool> batchInterrupted{false};

namespace {

using Json = nlohmann::ordered_json;

BatchRecord NewRecord(const BatchPlan& plan, const BatchItem& item) {
  BatchRecord record;
  record["image"] = plan.images[item.image].toStdString();
  record["region"] = plan.RegionName(item.region).toStdString();
  record["measurement"] = plan.measurements[item.measurement].command.toStdString();
  return record;
}

// The error is the failure text, or the last output line when the failure is empty;
// QStringList::value gives an empty string when there are no lines.
void FillRecord(BatchRecord& record, const CliResult& result, double ms) {
  record["ok"] = result.ok;
  record["values"] = result.values;
  record["lines"] = Json::array();
  for (const QString& line : result.lines) record["lines"].push_back(line.toStdString());
  record["ms"] = ms;
  if (!result.ok)
    record["error"] =
        (result.failure.isEmpty() ? result.lines.value(result.lines.size() - 1) : result.failure).toStdString();
}

// A failure goes through FillRecord so that failed records carry the same keys as measured ones.
void FailRecord(BatchRecord& record, const QString& error, double ms) {
  CliResult failed;
  failed.ok = false;
  failed.failure = error;
  FillRecord(record, failed, ms);
}

}  // namespace

BatchRecord FailedRecord(const BatchPlan& plan, std::int64_t index, const QString& error) {
  BatchRecord record = NewRecord(plan, plan.ItemAt(index));
  FailRecord(record, error, 0);
  return record;
}

// ---------------------------------------------------------------- measuring

ItemMeasurer::ItemMeasurer(const BatchPlan& plan, const BatchSettings& settings)
    : plan_(plan), settings_(settings) {}

ItemMeasurer::~ItemMeasurer() = default;

void ItemMeasurer::Load(std::int64_t image) {
  // Items are numbered image by image, so consecutive items reuse the loaded image.
  if (image == loaded_) return;
  preloaded_.reset();
  picture_ = PixelBuffer();
  loadError_.clear();
  const QString& path = plan_.images[image];
  try {
    picture_ = ReadInputImage(path);
  } catch (const CliUsageError& error) {
    loadError_ = error.Message();
  }
  // Created even when reading failed, and loaded_ is set, so a failing image is not read again for
  // its other items.
  preloaded_ = std::make_unique<PreloadedImage>(path, picture_);
  loaded_ = image;
}

BatchRecord ItemMeasurer::Measure(std::int64_t index) {
  const BatchItem item = plan_.ItemAt(index);
  Load(item.image);
  BatchRecord record = NewRecord(plan_, item);
  if (!loadError_.isEmpty()) {
    // Every item of an unreadable image fails with the load error and 0 ms.
    FailRecord(record, loadError_, 0);
    return record;
  }
  QElapsedTimer clock;
  // The clock starts after loading, so ms leaves out image reading.
  clock.start();
  const QRect crop = RegionRect(plan_, item.region, picture_.size());
  const QStringList line =
      ItemCommandLine(plan_.measurements[item.measurement], crop, plan_.images[item.image], settings_.settingsFile);
  try {
    FillRecord(record, RunCommandLine(line), clock.nsecsElapsed() / 1e6);
  } catch (const CliUsageError& error) {
    FailRecord(record, error.Message(), clock.nsecsElapsed() / 1e6);
  }
  // Curves are dropped before the record reaches the output, so neither the file nor the summary
  // sees them.
  if (settings_.noCurves) DropCurves(record);
  return record;
}

// ---------------------------------------------------------------- output

// Shows done/total, the rate and the time left on a terminal; silent
// otherwise.
class BatchProgress {
 public:
  // first_ keeps the count at start, so the rate covers only this run. Resumed at 100 of 1000 and
  // at 150 after 10 s: 5 items/s, 170 s left.
  BatchProgress(std::int64_t done, std::int64_t total) : first_(done), done_(done), total_(total) { clock_.start(); }
  void Step() {
    ++done_;
    const double seconds = clock_.elapsed() / 1000.0;
    const double rate = seconds > 0 ? (done_ - first_) / seconds : 0.0;
    const double left = rate > 0 ? (total_ - done_) / rate : 0.0;
    std::fprintf(stderr, "\rbatch: %lld/%lld items, %.1f items/s, %.0f s left   ", static_cast<long long>(done_),
                 static_cast<long long>(total_), rate, left);
    if (done_ == total_) std::fprintf(stderr, "\n");
    std::fflush(stderr);
  }

 private:
  std::int64_t first_;
  std::int64_t done_;
  std::int64_t total_;
  QElapsedTimer clock_;
};

RecordOutput::RecordOutput(const QString& format, const QString& fileName) : format_(format), fileName_(fileName) {}

RecordOutput::~RecordOutput() = default;

void RecordOutput::ShowProgress(std::int64_t done, std::int64_t total) {
  // Progress is shown only when stderr is a terminal.
  if (isatty(STDERR_FILENO)) progress_ = std::make_unique<BatchProgress>(done, total);
}

void RecordOutput::Open(bool append) {
  // Only JSON Lines with a file name is streamed; CSV is written whole in Finish, and JSON Lines
  // without a file is kept in lines_.
  if (fileName_.isEmpty() || format_ != "jsonl") return;
  file_.setFileName(PathFromBytes(PathBytes(fileName_)));
  const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
                                   (append ? QIODevice::Append : QIODevice::Truncate);
  if (!file_.open(mode)) throw CliUsageError("Cannot write \"" + fileName_ + "\": " + file_.errorString());
}

void RecordOutput::Tally(const BatchRecord& record) {
  // A CSV run sums the figures as the CSV gives them back.
  summary_.Add(format_ == "csv" ? AsCsvFigures(record) : record);
  ++written_;
  if (!record.value("ok", false)) ++failed_;
}

void RecordOutput::Put(BatchRecord record) {
  Tally(record);
  if (progress_) progress_->Step();
  if (format_ == "csv") {
    csv_.Add(record);
  } else if (file_.isOpen()) {
    const QByteArray line = QByteArray::fromStdString(record.dump()) + '\n';
    if (file_.write(line) != line.size())
      throw CliUsageError("Cannot write \"" + fileName_ + "\": " + file_.errorString());
  } else {
    lines_ << QString::fromStdString(record.dump());
  }
}

QStringList RecordOutput::Finish() {
  file_.close();
  if (format_ != "csv") return lines_;
  const QByteArray text = csv_.Text();
  // Without a file name, the CSV text is returned as lines, with empty ones skipped.
  if (fileName_.isEmpty()) return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
  QString reason;
  if (!WriteWholeFile(fileName_, text, reason)) throw CliUsageError("Cannot write \"" + fileName_ + "\": " + reason);
  return {};
}

// ---------------------------------------------------------------- running

void MeasureInProcess(const BatchPlan& plan, const BatchSettings& settings, std::int64_t first,
                      RecordOutput& output) {
  ItemMeasurer measurer(plan, settings);
  // Stops between items on an interrupt; the item in progress is finished.
  for (std::int64_t index = first; index < plan.ItemCount() && !batchInterrupted; ++index)
    output.Put(measurer.Measure(index));
}

void ServeAsWorker(const BatchPlan& plan, const BatchSettings& settings) {
  // The pool stops workers by closing their input or killing them.
  std::signal(SIGINT, SIG_IGN);  // the batch stops its workers itself
  ItemMeasurer measurer(plan, settings);
  std::string request;
  while (std::getline(std::cin, request)) {
    std::istringstream numbers(request);
    std::int64_t first = 0, count = 0;
    // A malformed request or one running past the last item ends the worker. With 100 items, "90
    // 20" ends it.
    if (!(numbers >> first >> count) || first < 0 || count < 0 || first + count > plan.ItemCount()) return;
    for (std::int64_t index = first; index < first + count; ++index) {
      Json line;
      line["index"] = index;
      line["record"] = measurer.Measure(index);
      std::fputs((line.dump() + "\n").c_str(), stdout);
      // Flushed per item so the pool can read answers as they come.
      std::fflush(stdout);
    }
  }
}

namespace {

// Hands out units of a few items of one image to worker processes, and puts
// their records out in the plan's order. Units are handed out only a few
// ahead of the first record not yet put out, so the records that wait for it
// stay few.
class WorkerPool {
 public:
  WorkerPool(const BatchPlan& plan, int workers, std::int64_t first, RecordOutput& output)
      : plan_(plan), output_(output), cursor_(first), nextToPut_(first) {
    const std::int64_t perImage = plan.ItemsPerImage();
    // With at least as many images as workers, a unit is one whole image; otherwise an image is
    // split among the workers. With 30 items per image and 8 workers: ceil(30/8) = 4.
    const std::int64_t shared = plan.images.size() >= workers ? perImage : (perImage + workers - 1) / workers;
    unitItems_ = std::clamp<std::int64_t>(shared, 1, kMaxUnitItems);
    // With 8 workers and 4-item units, items are handed out at most 128 beyond the first one not
    // yet put out.
    window_ = 4 * workers * unitItems_;
    workers_.resize(workers);
  }

  void Start(const QString& program, const QStringList& arguments) {
    for (Worker& worker : workers_) {
      worker.process = std::make_unique<QProcess>();
      worker.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      worker.process->start(program, arguments);
      // A worker that fails to start is not Alive and is never given a unit.
      worker.process->waitForStarted();
    }
  }

  void Run() {
    while (!batchInterrupted) {
      Dispatch();
      bool busy = false;
      for (Worker& worker : workers_) busy = Collect(worker) || busy;
      Put();
      // Ends when no worker is busy and every item was handed out or no worker is left.
      if (!busy && (cursor_ == plan_.ItemCount() || !AnyAlive())) break;
    }
    // After an interrupt, items not yet put out are not written.
    if (!batchInterrupted) FailTheRest();
    Stop();
  }

 private:
  static constexpr std::int64_t kMaxUnitItems = 64;

  struct Worker {
    std::unique_ptr<QProcess> process;
    std::int64_t next = 0;  // the next item it is to send
    std::int64_t end = 0;   // after the last item of its unit
    bool Busy() const { return next < end; }
    bool Alive() const { return process->state() == QProcess::Running; }
  };

  bool AnyAlive() const {
    return std::any_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.Alive(); });
  }

  void Dispatch() {
    for (Worker& worker : workers_) {
      if (worker.Busy() || !worker.Alive() || cursor_ == plan_.ItemCount() || cursor_ - nextToPut_ >= window_)
        continue;
      // A unit never crosses an image's end. With 30 items per image and cursor 58, imageEnd is
      // 60, so the unit is 58..59.
      const std::int64_t imageEnd = (cursor_ / plan_.ItemsPerImage() + 1) * plan_.ItemsPerImage();
      const std::int64_t end = std::min({plan_.ItemCount(), imageEnd, cursor_ + unitItems_});
      worker.process->write(QString("%1 %2\n").arg(cursor_).arg(end - cursor_).toLatin1());
      worker.next = cursor_;
      worker.end = end;
      cursor_ = end;
    }
  }

  // Reads what a busy worker sent; a worker that stopped before finishing
  // its unit leaves its items failed. False when the worker was idle.
  bool Collect(Worker& worker) {
    if (!worker.Busy()) return false;
    const bool alive = worker.Alive();
    // Alive is sampled before reading, so lines a worker sent just before exiting are still read
    // before its remaining items fail. The 20 ms wait keeps the loop from spinning.
    if (alive && !worker.process->canReadLine()) worker.process->waitForReadyRead(20);
    while (worker.Busy() && worker.process->canReadLine()) Receive(worker, worker.process->readLine());
    if (!alive)
      for (; worker.Busy(); ++worker.next)
        pending_[worker.next] = FailedRecord(plan_, worker.next, "the worker measuring this image stopped");
    return true;
  }

  void Receive(Worker& worker, const QByteArray& line) {
    try {
      Json parsed = Json::parse(line.constData(), line.constData() + line.size());
      // Answers must come in item order; a line with another index is ignored.
      if (parsed["index"].get<std::int64_t>() != worker.next) return;
      pending_[worker.next++] = std::move(parsed["record"]);
    } catch (const std::exception&) {
      // not a line of ours: the worker's items fail when it stops
    }
  }

  void Put() {
    // Drains consecutive records from nextToPut_; later ones wait in pending_.
    for (auto next = pending_.find(nextToPut_); next != pending_.end(); next = pending_.find(nextToPut_)) {
      output_.Put(std::move(next->second));
      pending_.erase(next);
      ++nextToPut_;
    }
  }

  void FailTheRest() {
    for (; nextToPut_ < plan_.ItemCount(); ++nextToPut_)
      output_.Put(FailedRecord(plan_, nextToPut_, "no worker was left to measure this item"));
  }

  void Stop() {
    for (Worker& worker : workers_) {
      if (batchInterrupted) worker.process->kill();
      // Closing stdin ends the worker's getline loop; waitForFinished(-1) waits without a time
      // limit.
      worker.process->closeWriteChannel();
      worker.process->waitForFinished(-1);
    }
  }

  const BatchPlan& plan_;
  RecordOutput& output_;
  std::vector<Worker> workers_;
  std::map<std::int64_t, BatchRecord> pending_;
  std::int64_t cursor_;     // the next item to hand out
  std::int64_t nextToPut_;  // the next item to put out
  std::int64_t unitItems_ = 1;
  std::int64_t window_ = 1;
};

}  // namespace

void MeasureOnWorkers(const BatchPlan& plan, const QString& program, const QStringList& workerArguments,
                      int workers, std::int64_t first, RecordOutput& output) {
  WorkerPool pool(plan, workers, first, output);
  pool.Start(program, workerArguments);
  pool.Run();
}
