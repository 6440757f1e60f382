#pragma once

// The records of a batch: one JSON object per item, written as JSON Lines or
// CSV, read back for resuming and merging, and summed up per region and
// measurement.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using BatchRecord = nlohmann::ordered_json;

// Removes the curves (lists of points, such as an ESF or an MTF curve) from
// a record's values, keeping its figures.
void DropCurves(BatchRecord& record);

// Reads a JSON Lines record file one record at a time. A line that is not a
// record (a JSON object with an image, a region and a measurement) is damaged; bytes after the last newline are a torn line
// that a stopped run left half written.
class JsonLinesReader {
 public:
  explicit JsonLinesReader(QIODevice& device) : device_(device) {}
  // The next complete record; false at the end or at a damaged or torn line.
  bool Next(BatchRecord& record);
  qint64 LineNumber() const { return line_; }          // of the last line read
  qint64 CompleteBytes() const { return complete_; }   // the length of the records read
  bool Damaged() const { return damaged_; }
  bool Torn() const { return torn_; }

 private:
  QIODevice& device_;
  qint64 line_ = 0;
  qint64 complete_ = 0;
  bool damaged_ = false;
  bool torn_ = false;
};

// The CSV form: a header with the fixed columns and every figure that any
// record has (nested members joined with "."), then one row per record.
class CsvTable {
 public:
  void Add(const BatchRecord& record);
  QByteArray Text() const;

 private:
  std::vector<std::string> columns_;
  std::map<std::string, size_t> columnIndex_;
  std::vector<std::vector<std::pair<size_t, QString>>> rows_;
  std::vector<QStringList> fixed_;
};

// The record as its CSV row gives it back: the figures flat, as written
// (numbers to 15 significant digits). A CSV run sums up these figures, so
// that merging its shards' CSV files gives the same summary.
BatchRecord AsCsvFigures(const BatchRecord& record);

// Reads a CSV record file written by CsvTable back as records (figures as
// numbers, empty fields left out). False, with the 1-based line, when a
// line is not such a row.
bool ParseCsvRecords(const QByteArray& bytes, std::vector<BatchRecord>& records, qint64& damagedLine);

// Per region and measurement, the count, minimum, mean, maximum and standard
// deviation of each figure over the items where it was measured, summed as
// the records come (memory grows with the figures, not the items).
class BatchSummary {
 public:
  void Add(const BatchRecord& record);
  QStringList Lines() const;

 private:
  struct Figure {
    std::int64_t count = 0;
    double shift = 0;  // the first value: sums are of distances from it
    double sum = 0;
    double squares = 0;
    double least = 0;
    double most = 0;
  };
  std::vector<std::pair<std::string, Figure>> figures_;
  std::map<std::string, size_t> index_;
};
