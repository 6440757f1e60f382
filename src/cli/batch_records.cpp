/*
 * Reads, writes and sums up batch records. JsonLinesReader reads a record file line by line and
 * stops for good at the first damaged or torn line. CsvTable gathers rows and builds one header
 * over every figure name any record has, in order of first appearance; ParseCsvRecords turns such
 * text back into records through SplitCsv and CsvRecord. BatchSummary keeps running totals per
 * region, measurement and figure. All three see a record's values through Figures, which flattens
 * nested objects.
 */
#include "cli/batch_records.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "cli/batch_plan.h"

namespace {

using Json = nlohmann::ordered_json;

// Records nest a few levels (values of a colour); deeper lines are damage.
constexpr int kMaxRecordDepth = 32;

// CsvRecord reads these columns by position and ParseCsvRecords checks that the header begins with
// this exact list, so reordering it breaks reading back earlier files.
const QStringList kFixedColumns = {"image", "region", "measurement", "ok", "ms", "error"};

// The scalar figures of a record's values, nested members joined with ".".
void FlattenValues(const Json& value, const std::string& prefix, std::vector<std::pair<std::string, Json>>& out) {
  // Objects recurse with dotted names; arrays are skipped whole, so lists and curves never become
  // figures. For example {"a":{"b":1},"c":[1,2]} gives only "a.b" = 1.
  if (value.is_object()) {
    for (const auto& [key, member] : value.items())
      FlattenValues(member, prefix.empty() ? key : prefix + "." + key, out);
  } else if (!value.is_array()) {
    // Numbers, strings, booleans and null each become one figure.
    out.emplace_back(prefix, value);
  }
}

// A record without "values" has no figures.
std::vector<std::pair<std::string, Json>> Figures(const BatchRecord& record) {
  std::vector<std::pair<std::string, Json>> figures;
  const auto values = record.find("values");
  if (values != record.end()) FlattenValues(*values, "", figures);
  return figures;
}

// A curve is a list of points, each a list of numbers; a list of figures
// (a point, a colour's three parts, the patches of a chart) is not.
bool IsCurve(const Json& value) { return value.is_array() && !value.empty() && value.front().is_array(); }

// Removes only object members that are curves and recurses into the others; lists of scalars stay.
// erase returns the following member, so the iterator is advanced only when nothing was erased.
void DropCurvesOf(Json& value) {
  if (!value.is_object()) return;
  for (auto member = value.begin(); member != value.end();) {
    if (IsCurve(*member)) {
      member = value.erase(member);
    } else {
      DropCurvesOf(*member);
      ++member;
    }
  }
}

QString CsvField(const std::string& text) {
  QString field = QString::fromStdString(text);
  // A field holding a quote, comma, CR or LF is quoted and its quotes doubled: a"b becomes "a""b".
  if (field.contains(QRegularExpression("[\",\\n\\r]"))) field = "\"" + field.replace("\"", "\"\"") + "\"";
  return field;
}

QString CsvValue(const Json& value) {
  // Null gives an empty field, which reading back treats as a figure that is not there.
  if (value.is_null()) return {};
  if (value.is_string()) return CsvField(value.get<std::string>());
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number()) return FormatGeneral(value.get<double>());
  return CsvField(value.dump());
}

// Splits CSV text into rows of fields; quoted fields may hold commas,
// quotes ("") and line breaks. False when a quote is left open.
bool SplitCsv(const QString& text, std::vector<QStringList>& rows) {
  QStringList row;
  QString field;
  bool quoted = false;
  // Tells a row that has begun from the empty text after a final newline, so "a\n" yields one row
  // and not a second, empty one.
  bool rowStarted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c != '"') field += c;
      else if (i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
      else quoted = false;
    } else if (c == '"') {
      quoted = true;
      rowStarted = true;
    } else if (c == ',') {
      row << field;
      field.clear();
      rowStarted = true;
    } else if (c == '\n') {
      rows.push_back(row << field);
      row.clear();
      field.clear();
      rowStarted = false;
    } else if (c != '\r') {
      field += c;
      rowStarted = true;
    }
  }
  // A last row without a newline is still kept; the caller decides whether that counts as torn.
  if (rowStarted) rows.push_back(row << field);
  return !quoted;
}

Json CsvFigure(const QString& field) {
  bool number = false;
  const double value = field.toDouble(&number);
  if (number) return value;
  if (field == "true" || field == "false") return field == "true";
  return field.toStdString();
}

// The caller has already checked that the row has as many fields as the header, so row[column]
// stays in range. Empty figure fields are left out.
BatchRecord CsvRecord(const QStringList& header, const QStringList& row) {
  BatchRecord record;
  record["image"] = row[0].toStdString();
  record["region"] = row[1].toStdString();
  record["measurement"] = row[2].toStdString();
  record["ok"] = row[3] == "true";
  record["values"] = Json::object();
  for (qsizetype column = kFixedColumns.size(); column < header.size(); ++column)
    if (!row[column].isEmpty()) record["values"][header[column].toStdString()] = CsvFigure(row[column]);
  record["ms"] = row[4].toDouble();
  if (!row[5].isEmpty()) record["error"] = row[5].toStdString();
  return record;
}

}  // namespace

void DropCurves(BatchRecord& record) {
  const auto values = record.find("values");
  if (values != record.end()) DropCurvesOf(*values);
}

bool JsonLinesReader::Next(BatchRecord& record) {
  // Once damaged or torn, every later call returns false without reading.
  if (damaged_ || torn_ || device_.atEnd()) return false;
  const QByteArray line = device_.readLine();
  ++line_;
  // A last line without a newline counts as torn even when it holds valid JSON.
  if (!line.endsWith('\n')) {
    torn_ = true;
    return false;
  }
  // Nesting depth is checked before parsing, so an overly deep line is refused without being
  // parsed.
  if (OffsetBeyondDepth(line, kMaxRecordDepth) >= 0) {
    damaged_ = true;
    return false;
  }
  try {
    // The trailing newline is left out of the parse.
    record = Json::parse(line.constData(), line.constData() + line.size() - 1);
  } catch (const std::exception&) {
    damaged_ = true;
    return false;
  }
  if (!record.is_object() || !record.contains("image") || !record.contains("region") ||
      !record.contains("measurement")) {
    damaged_ = true;
    return false;
  }
  // Counts the bytes of accepted lines, newlines included; damaged and torn lines are never added.
  complete_ += line.size();
  return true;
}

void CsvTable::Add(const BatchRecord& record) {
  // A record without "error" gives a null value and so an empty field.
  fixed_.push_back({CsvValue(record["image"]), CsvValue(record["region"]), CsvValue(record["measurement"]),
                    CsvValue(record["ok"]), CsvValue(record["ms"]), CsvValue(record.value("error", Json()))});
  // Figures are kept sparse as (column, text) pairs. A new name takes the next column, so columns
  // follow the order of first appearance across all records.
  std::vector<std::pair<size_t, QString>> row;
  for (const auto& [name, value] : Figures(record)) {
    auto found = columnIndex_.find(name);
    if (found == columnIndex_.end()) {
      found = columnIndex_.emplace(name, columns_.size()).first;
      columns_.push_back(name);
    }
    row.emplace_back(found->second, CsvValue(value));
  }
  rows_.push_back(std::move(row));
}

QByteArray CsvTable::Text() const {
  QStringList header = kFixedColumns;
  for (const std::string& column : columns_) header << CsvField(column);
  QByteArray text = header.join(',').toUtf8() + '\n';
  for (size_t r = 0; r < rows_.size(); ++r) {
    QStringList fields = fixed_[r];
    // The header is known only after every row was added, so the whole table is built here;
    // figures a row lacks stay as empty fields.
    QStringList figures(static_cast<qsizetype>(columns_.size()));
    for (const auto& [column, value] : rows_[r]) figures[static_cast<qsizetype>(column)] = value;
    text += (fields + figures).join(',').toUtf8() + '\n';
  }
  return text;
}

BatchRecord AsCsvFigures(const BatchRecord& record) {
  BatchRecord flat = record;
  flat["values"] = Json::object();
  // Each figure goes through CsvValue and then CsvFigure, as it would through a CSV file: a null
  // figure is dropped and the string "3" becomes the number 3.
  for (const auto& [name, value] : Figures(record)) {
    const QString field = CsvValue(value);
    if (!field.isEmpty()) flat["values"][name] = CsvFigure(field);
  }
  return flat;
}

bool ParseCsvRecords(const QByteArray& bytes, std::vector<BatchRecord>& records, qint64& damagedLine) {
  std::vector<QStringList> rows;
  damagedLine = 0;
  const bool closed = SplitCsv(QString::fromUtf8(bytes), rows);
  // The header must begin with the fixed columns; extra columns are figures.
  if (rows.empty() || rows[0].mid(0, kFixedColumns.size()) != kFixedColumns) {
    damagedLine = 1;
    return false;
  }
  for (size_t r = 1; r < rows.size(); ++r) {
    // damagedLine counts rows, which differs from text lines when a quoted field holds a line
    // break. Rows before the bad one have already been appended to records.
    if (rows[r].size() != rows[0].size() || (rows[r][3] != "true" && rows[r][3] != "false")) {
      damagedLine = static_cast<qint64>(r) + 1;
      return false;
    }
    records.push_back(CsvRecord(rows[0], rows[r]));
  }
  // An open quote or a missing final newline marks the last row as damaged.
  if (!closed || !bytes.endsWith('\n')) {
    damagedLine = static_cast<qint64>(rows.size());
    return false;
  }
  return true;
}

void BatchSummary::Add(const BatchRecord& record) {
  // Failed records and figures that are not numbers are left out.
  if (!record.value("ok", false)) return;
  const std::string prefix = record["region"].get<std::string>() + " " + record["measurement"].get<std::string>() + " ";
  for (const auto& [name, value] : Figures(record)) {
    if (!value.is_number()) continue;
    const double v = value.get<double>();
    const std::string key = prefix + name;
    auto found = index_.find(key);
    if (found == index_.end()) {
      found = index_.emplace(key, figures_.size()).first;
      // The first value becomes the shift. The updates below then count it with a distance of 0.
      // For values 10 and 12: shift 10, sum 2, squares 4, so mean 10+2/2 = 11 and variance
      // (4−4/2)/1 = 2.
      figures_.push_back({key, Figure{0, v, 0, 0, v, v}});
    }
    Figure& f = figures_[found->second].second;
    ++f.count;
    f.sum += v - f.shift;
    f.squares += (v - f.shift) * (v - f.shift);
    f.least = std::min(f.least, v);
    f.most = std::max(f.most, v);
  }
}

QStringList BatchSummary::Lines() const {
  QStringList lines;
  for (const auto& [key, f] : figures_) {
    const double n = static_cast<double>(f.count);
    const double mean = f.shift + f.sum / n;
    // Clamped at 0 against rounding; a single value gives an sd of 0.
    const double variance = f.count > 1 ? std::max(0.0, (f.squares - f.sum * f.sum / n) / (n - 1)) : 0.0;
    lines << QString("%1: n=%2 min=%3 mean=%4 max=%5 sd=%6")
                 .arg(QString::fromStdString(key))
                 .arg(f.count)
                 .arg(FormatGeneral(f.least))
                 .arg(FormatGeneral(mean))
                 .arg(FormatGeneral(f.most))
                 .arg(FormatGeneral(std::sqrt(variance)));
  }
  return lines;
}
