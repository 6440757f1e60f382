#pragma once

// Running a batch: measuring its items in this process or on worker
// processes, and giving the records to an output in the plan's order as
// they come.
#include <QFile>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>

#include "cli/batch_plan.h"
#include "cli/batch_records.h"
#include "imaging/pixel_buffer.h"

class PreloadedImage;
class BatchProgress;

struct BatchSettings {
  QString settingsFile;   // empty: the one beside the program
  bool noCurves = false;  // records without the curves of their values
};

// Set by Ctrl+C: the run stops after the item in hand.
extern std::atomic<bool> batchInterrupted;

// Measures items one after another, keeping the image of the last item
// loaded for the items of the same image that follow.
class ItemMeasurer {
 public:
  ItemMeasurer(const BatchPlan& plan, const BatchSettings& settings);
  ~ItemMeasurer();
  BatchRecord Measure(std::int64_t index);

 private:
  void Load(std::int64_t image);

  const BatchPlan& plan_;
  BatchSettings settings_;
  std::int64_t loaded_ = -1;
  PixelBuffer picture_;
  QString loadError_;
  std::unique_ptr<PreloadedImage> preloaded_;
};

// The record of an item that could not be measured.
BatchRecord FailedRecord(const BatchPlan& plan, std::int64_t index, const QString& error);

// Where the records of a run go, in the plan's order: JSON Lines appended
// to a file as each record comes (a stopped run keeps what it measured),
// JSON Lines or CSV kept for standard output, or CSV written whole at the
// end. Every record is also counted and summed up.
class RecordOutput {
 public:
  RecordOutput(const QString& format, const QString& fileName);
  ~RecordOutput();
  // Opens the file: emptied, or kept and appended to.
  void Open(bool append);
  void Put(BatchRecord record);
  // Shows done/total, the rate and the time left on a terminal.
  void ShowProgress(std::int64_t done, std::int64_t total);
  // Counts a record that an earlier run wrote.
  void Tally(const BatchRecord& record);
  // Writes what waits for the end; the lines for standard output.
  QStringList Finish();

  const BatchSummary& Summary() const { return summary_; }
  std::int64_t Written() const { return written_; }
  std::int64_t Failed() const { return failed_; }

 private:
  QString format_;
  QString fileName_;
  QFile file_;
  QStringList lines_;
  CsvTable csv_;
  BatchSummary summary_;
  std::int64_t written_ = 0;
  std::int64_t failed_ = 0;
  std::unique_ptr<BatchProgress> progress_;
};

// Measures the items from |first| on in this process.
void MeasureInProcess(const BatchPlan& plan, const BatchSettings& settings, std::int64_t first,
                      RecordOutput& output);

// Measures the items from |first| on by |workers| processes started as
// |program| |workerArguments|, handing each a few items of one image at a
// time (so one image's items spread over the workers when there are fewer
// images than workers).
void MeasureOnWorkers(const BatchPlan& plan, const QString& program, const QStringList& workerArguments,
                      int workers, std::int64_t first, RecordOutput& output);

// The worker's side: reads "FIRST COUNT" lines from standard input and
// writes {"index": i, "record": {…}} lines to standard output.
void ServeAsWorker(const BatchPlan& plan, const BatchSettings& settings);
