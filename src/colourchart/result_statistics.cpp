/*
 * Reads several result INI files once each, collects the numbers of per-patch keys across them as
 * values[field][file], computes named statistics per field and writes them as INI entries.
 * ReadResultFiles feeds ReadKeyValues, whose columns go through ComputeStatistics (StatisticOf per
 * name) and StatisticsEntries into WriteAnalysisFile. RunResultFileStatistics does the colour
 * spread first and the SNR keys second, and writes what it has even when the SNR pass stops early.
 * Every failure travels in a KeyReadError filled by Fail, and is logged as one line through
 * LogLine.
 */
#include "colourchart/result_statistics.h"

#include <QDir>
#include <algorithm>
#include <array>
#include <cmath>

#include "base/error.h"
#include "base/numbers.h"
#include "colour/differences.h"

namespace {

// Patches are numbered from 1, so per-patch vectors are sized kPatchCount + 1 and index 0 stays
// unused.
constexpr int kPatchCount = 24;

// SplitStatisticNames drops the padding blanks, so the keys come out as "..._Sum",
// "..._SumOfSquares" and so on. The order here sets the order of the log lines and of the entries.
const QString kDropStatistics = QStringLiteral(
    "Sum,           SumOfSquares,  Min,           Max,           StdDev,        PopnStdDev,    Variance,      "
    "Mean,          PopnVariance,  TotalVariance");
// The lower-case "max" still selects Max in StatisticOf, which ignores case, but the written key
// keeps it as given: "SNR_R-G-B-L_1_max".
const QString kTestStatistics = QStringLiteral("Min,max,Mean,StdDev");

QString SnrKey(int n) { return QStringLiteral("SNR_R-G-B-L_%1").arg(n); }
QString LabKey(int n) { return QStringLiteral("CIE_Lab_%1").arg(n); }

// Every code unit up to the space counts as blank, including tab, CR and LF, both in name lists
// and in values.
bool IsBlank(QChar c) { return c.unicode() <= ' '; }

// Sum with the rounding error of each addition carried into the next.
double CompensatedSum(const std::vector<double>& values, double (*term)(double)) {
  // Kahan summation. |carry| holds the low part lost by the last addition and is taken from the
  // next term. Example: sum 1e16 plus 1 rounds to 1e16 and leaves carry -1, so the next 1 enters
  // as 2 and the total is 1e16 + 2, not 1e16.
  double sum = 0;
  double carry = 0;
  for (double x : values) {
    const double y = term(x) - carry;
    const double t = sum + y;
    carry = (t - sum) - y;
    sum = t;
  }
  return sum;
}

double Itself(double x) { return x; }
double Square(double x) { return x * x; }

double TotalVariance(const std::vector<double>& values) {
  // Two passes, the mean first and then the squared deviations, so no large sum of squares is
  // cancelled against the squared sum.
  const double mean = CompensatedSum(values, Itself) / static_cast<double>(values.size());
  double total = 0;
  for (double x : values) total += (x - mean) * (x - mean);
  return total;
}

// The reason of a failed key, as a single log line.
QString LogLine(const KeyReadError& error) {
  QString line = error.message;
  // The not-a-number message is built with CRLF line breaks for the error box; here they become
  // spaces and the trailing break is trimmed away.
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  return line.trimmed();
}

// Always false, so callers can write "return Fail(...)". Each call overwrites both fields, and
// only the parse failure passes true.
bool Fail(KeyReadError& error, const QString& message, bool notANumber = false) {
  error.notANumber = notANumber;
  error.message = message;
  return false;
}

QString NotANumberMessage(const QString& file, const QString& section, const QString& key, int index,
                          const QString& field) {
  const QString crlf = QStringLiteral("\r\n");
  // The index is the zero-based position of the field within the key's value.
  return "read float value error:" + file + crlf + "section:" + section + crlf + "Ident name:" + key + crlf +
         QStringLiteral("Ident value[%1]:").arg(index) + field + crlf;
}

// The figures of one statistic, field by field: each figure "%3.4f" followed
// by |after|, |between| between two of them.
QString FieldFigures(const StatisticsMatrix& result, int column, const QString& after, const QString& between) {
  QStringList items;
  // One figure per field, e.g. after " , " and between "" give "41.2000 , 39.8000 , " for two
  // fields.
  for (const auto& row : result) items << Fmt("%3.4f", row[column]) + after;
  return items.join(between);
}

bool WriteAnalysisFile(const QString& path, const std::vector<IniEntry>& entries, KeyReadError& error) {
  try {
    // All entries are written in one call. A SnipviewError becomes the message, with notANumber
    // left false.
    IniFile(path).WriteStrings(entries);
    return true;
  } catch (const SnipviewError& failure) {
    return Fail(error, failure.Message());
  }
}

bool NeedTwoFiles(const ResultFiles& files, KeyReadError& error) {
  // The sample statistics divide by k - 1, which is 0 for a single file.
  if (files.paths.size() >= 2) return true;
  return Fail(error, QStringLiteral("at least two result files are needed for the statistics (%1 given)")
                         .arg(files.paths.size()));
}

// The bounds of a field of a key: what a measurement can have written.
struct FieldRange {
  double low;
  double high;
  const char* words;
};

// An SNR in dB: the measurement floors the noise at 1e-308, which caps it
// near 6,400 dB; the bound keeps every statistic of any number of files
// finite.
constexpr FieldRange kSnrRange{-1e4, 1e4, "an SNR from -10000 to 10000 dB"};
// Indexed by field: 0 is L*, 1 is a*, 2 is b*.
constexpr FieldRange kLabRanges[3] = {
    {0, 100, "an L* from 0 to 100"}, {-200, 200, "an a* from -200 to 200"}, {-200, 200, "a b* from -200 to 200"}};

// False, naming the file and the key, when a number of field |f| lies
// outside its range (values[f][file], as ReadKeyValues gives them).
bool CheckFieldRange(const ResultFiles& files, const QString& key, const std::vector<std::vector<double>>& values,
                     size_t f, const FieldRange& range, KeyReadError& error) {
  // values[f] has one number per file, so |i| picks the path. The first file out of range is the
  // one named.
  for (size_t i = 0; i < values[f].size(); ++i) {
    const double value = values[f][i];
    if (value >= range.low && value <= range.high) continue;
    return Fail(error, QStringLiteral("%1: %2 field %3 is %4, not %5")
                           .arg(files.paths[static_cast<qsizetype>(i)], key, QString::number(f),
                                QString::number(value), QString::fromLatin1(range.words)));
  }
  return true;
}

// The SNR numbers of patch |n| in every file, checked.
bool ReadSnrValues(const ResultFiles& files, int n, std::vector<std::vector<double>>& values, KeyReadError& error) {
  if (!ReadKeyValues(files, kResultInfoSection, SnrKey(n), values, error)) return false;
  // An SNR key may have any number of fields; each one is checked against the same range.
  for (size_t f = 0; f < values.size(); ++f)
    if (!CheckFieldRange(files, SnrKey(n), values, f, kSnrRange, error)) return false;
  return true;
}

// The ten statistics of every patch's SNR key, logged and added to
// |entries| key by key; false at the first key that a file lacks or holds
// badly, with the keys before it done.
bool AnalyzeSnrKeys(const ResultFiles& files, ResultLog& log, std::vector<IniEntry>& entries, KeyReadError& error) {
  const QStringList names = SplitStatisticNames(kDropStatistics);
  for (int n = 1; n <= kPatchCount; ++n) {
    std::vector<std::vector<double>> values;
    if (!ReadSnrValues(files, n, values, error)) return false;
    const StatisticsMatrix result = ComputeStatistics(values, names);
    for (qsizetype s = 0; s < names.size(); ++s)
      log.Append(SnrKey(n) + '_' + names[s] + '=' + FieldFigures(result, static_cast<int>(s), " , ", ""));
    const auto keys = StatisticsEntries(kResultInfoSection, SnrKey(n), names, result);
    entries.insert(entries.end(), keys.begin(), keys.end());
  }
  return true;
}

// Writes |entries| into the analysis file |path|; nothing without a path.
bool WriteAnalysisEntries(const QString& path, const std::vector<IniEntry>& entries, KeyReadError& error) {
  // The short-circuit makes an empty path succeed without touching any file.
  return path.isEmpty() || WriteAnalysisFile(path, entries, error);
}

// The SNR numbers of every patch, all files checked.
bool ReadAllSnrValues(const ResultFiles& files, std::vector<std::vector<std::vector<double>>>& perPatch,
                      KeyReadError& error) {
  // Every file is checked for every patch before anything is logged, so a bad file stops the run
  // with only its reason logged.
  perPatch.assign(kPatchCount + 1, {});
  for (int n = 1; n <= kPatchCount; ++n)
    if (!ReadSnrValues(files, n, perPatch[n], error)) return false;
  return true;
}

// The L*a*b* colour of every patch of every file: colours[n][file].
bool ReadAllLabValues(const ResultFiles& files, std::vector<TCIE_Lab_array>& colours, KeyReadError& error) {
  colours.assign(kPatchCount + 1, {});
  for (int n = 1; n <= kPatchCount; ++n) {
    std::vector<std::vector<double>> values;
    if (!ReadKeyValues(files, kResultInfoSection, LabKey(n), values, error)) return false;
    // ReadKeyValues has already made every file's field count match the first file's, so naming
    // the first file is enough.
    if (values.size() != 3) {
      return Fail(error, QStringLiteral("%1 has %2 fields in %3; an L*a*b* colour needs 3")
                             .arg(files.paths[0], QString::number(values.size()), LabKey(n)));
    }
    for (size_t f = 0; f < 3; ++f)
      if (!CheckFieldRange(files, LabKey(n), values, f, kLabRanges[f], error)) return false;
    // Transposes values[field][file] into one L*a*b* per file, narrowed to float.
    for (size_t f = 0; f < static_cast<size_t>(files.paths.size()); ++f) {
      colours[n].push_back(TCIE_Lab{static_cast<float>(values[0][f]), static_cast<float>(values[1][f]),
                                    static_cast<float>(values[2][f])});
    }
  }
  return true;
}

// The nine spread figures of one patch by their result-file key, in file
// order.
std::array<std::pair<const char*, float>, 9> SpreadFigures(const Tdelta_color& d) {
  // This order is both the key order in each "color_" section and the order of the log lines.
  return {{{"Delta_E00_min", d.Delta_E00_min}, {"Delta_E00_max", d.Delta_E00_max}, {"Delta_E00_avg", d.Delta_E00_avg},
           {"Delta_E94_min", d.Delta_E94_min}, {"Delta_E94_max", d.Delta_E94_max}, {"Delta_E94_avg", d.Delta_E94_avg},
           {"Delta_C00_min", d.Delta_C00_min}, {"Delta_C00_max", d.Delta_C00_max}, {"Delta_C00_avg", d.Delta_C00_avg}}};
}

void AddSpreadEntries(int n, const Tdelta_color& d, std::vector<IniEntry>& entries) {
  // E.g. patch 5 gets section "color_5".
  const QString section = QStringLiteral("color_%1").arg(n);
  for (const auto& [key, value] : SpreadFigures(d)) entries.push_back({section, key, Fmt("%3.4f", value)});
}

// The log shows every figure of the file but the ΔC00 maximum.
void LogSpread(const Tdelta_color& d, ResultLog& log) {
  for (const auto& [key, value] : SpreadFigures(d))
    if (QLatin1String(key) != QLatin1String("Delta_C00_max")) log.Append(Fmt("%s: %3.4f", key, value));
  log.Append(QStringLiteral("----"));
}

}  // namespace

// The ',' appended at the end flushes the last name. Runs of commas and blanks yield no empty
// names.
QStringList SplitStatisticNames(const QString& names) {
  QStringList result;
  QString current;
  for (QChar c : names + ',') {
    if (c == ',' || IsBlank(c)) {
      if (!current.isEmpty()) result << current;
      current.clear();
    } else {
      current += c;
    }
  }
  return result;
}

QStringList SplitValueFields(const QString& text) {
  QStringList fields;
  qsizetype pos = 0;
  const qsizetype size = text.size();
  while (pos < size && IsBlank(text[pos])) ++pos;
  while (pos < size) {
    QString field;
    while (pos < size && text[pos] != ',' && !IsBlank(text[pos])) field += text[pos++];
    fields << field;
    while (pos < size && IsBlank(text[pos])) ++pos;
    // At most one comma is consumed per field, with the blanks after it.
    if (pos < size && text[pos] == ',') {
      ++pos;
      while (pos < size && IsBlank(text[pos])) ++pos;
      if (pos == size) fields << QString();  // a last comma ends an empty field
    }
  }
  return fields;
}

double StatisticOf(const QString& name, const std::vector<double>& values) {
  const auto is = [&](const char* candidate) { return name.compare(candidate, Qt::CaseInsensitive) == 0; };
  // Min and Max dereference the first element, so |values| must not be empty.
  const double k = static_cast<double>(values.size());
  if (is("Mean")) return CompensatedSum(values, Itself) / k;
  if (is("Sum")) return CompensatedSum(values, Itself);
  if (is("SumOfSquares")) return CompensatedSum(values, Square);
  if (is("Min")) return *std::min_element(values.begin(), values.end());
  if (is("Max")) return *std::max_element(values.begin(), values.end());
  if (is("TotalVariance")) return TotalVariance(values);
  // Example 1, 2, 3: the mean is 2 and TotalVariance 2, so Variance is 1, StdDev 1 and
  // PopnVariance 0.6667.
  if (is("Variance")) return TotalVariance(values) / (k - 1);
  if (is("StdDev")) return std::sqrt(TotalVariance(values) / (k - 1));
  if (is("PopnVariance")) return TotalVariance(values) / k;
  if (is("PopnStdDev")) return std::sqrt(TotalVariance(values) / k);
  return 0;
}

ResultFiles ReadResultFiles(const QStringList& paths) {
  ResultFiles files;
  files.paths = paths;
  // contents[i] belongs to paths[i]; the other functions rely on that to name files.
  for (const QString& path : paths) files.contents.emplace_back(path);
  return files;
}

bool ReadKeyValues(const ResultFiles& files, const QString& section, const QString& key,
                   std::vector<std::vector<double>>& values, KeyReadError& error) {
  // Cleared so that a reused vector keeps nothing from an earlier key.
  values.clear();
  for (size_t i = 0; i < files.contents.size(); ++i) {
    const QString& file = files.paths[static_cast<qsizetype>(i)];
    const QString text = files.contents[i].ReadString(section, key, QString());
    // A key that is absent and a key with an empty value fail alike, since both read as empty
    // text.
    if (text.isEmpty()) return Fail(error, QStringLiteral("%1: no value %2 in section %3").arg(file, key, section));
    const QStringList fields = SplitValueFields(text);
    // The first file fixes the field count; every later file is measured against it.
    if (i == 0) values.assign(fields.size(), {});
    if (fields.size() != static_cast<qsizetype>(values.size())) {
      return Fail(error, QStringLiteral("%1: %2 has %3 fields, but %4 fields in %5")
                             .arg(file, key, QString::number(fields.size()), QString::number(values.size()),
                                  files.paths[0]));
    }
    for (qsizetype f = 0; f < fields.size(); ++f) {
      double value = 0;
      // Infinite values are rejected too, so the statistics only ever see finite numbers.
      if (!ParseDouble(fields[f], value) || !std::isfinite(value))
        return Fail(error, NotANumberMessage(file, section, key, static_cast<int>(f), fields[f]), true);
      // Files are appended in path order, so values[f][i] belongs to paths[i].
      values[f].push_back(value);
    }
  }
  return true;
}

StatisticsMatrix ComputeStatistics(const std::vector<std::vector<double>>& values, const QStringList& names) {
  StatisticsMatrix result;
  for (const auto& field : values) {
    std::vector<double> row;
    for (const QString& name : names) row.push_back(StatisticOf(name, field));
    result.push_back(row);
  }
  return result;
}

std::vector<IniEntry> StatisticsEntries(const QString& section, const QString& key, const QStringList& names,
                                        const StatisticsMatrix& result) {
  std::vector<IniEntry> entries;
  for (qsizetype s = 0; s < names.size(); ++s) {
    QString value;
    // Every figure, the last one included, is followed by a comma, matching the value form
    // SplitValueFields accepts.
    for (const auto& row : result) value += FormatGeneral(row[s]) + ',';
    entries.push_back({section, key + '_' + names[s], value});
  }
  return entries;
}

bool AnalyzeIniValues(const QStringList& files, const QString& section, const QString& key, const QString& names,
                      StatisticsMatrix& result, const QString& outFile, KeyReadError& error) {
  const ResultFiles read = ReadResultFiles(files);
  std::vector<std::vector<double>> values;
  // The file count is checked before any key is read.
  if (!NeedTwoFiles(read, error) || !ReadKeyValues(read, section, key, values, error)) return false;
  const QStringList nameList = SplitStatisticNames(names);
  result = ComputeStatistics(values, nameList);
  if (outFile.isEmpty()) return true;
  return WriteAnalysisFile(outFile, StatisticsEntries(section, key, nameList, result), error);
}

bool AnalyzeDeltaColorFiles(const ResultFiles& files, ResultLog& log, std::vector<IniEntry>& entries,
                            KeyReadError& error) {
  std::vector<TCIE_Lab_array> colours;
  // All colours are read and checked before the first log line.
  if (!NeedTwoFiles(files, error) || !ReadAllLabValues(files, colours, error)) {
    log.Append(LogLine(error));
    return false;
  }
  log.Append(QStringLiteral("Analysis_Delta E00 E94 C00:"));
  for (const QString& path : files.paths) log.Append(path);
  for (int n = 1; n <= kPatchCount; ++n) {
    log.Append(QStringLiteral("#_%1").arg(n));
    for (const IniSnapshot& file : files.contents)
      log.Append("Got:" + LabKey(n) + "= " + file.ReadString(kResultInfoSection, LabKey(n), QString()));
    Tdelta_color spread;
    // When DeltaColorArray gives false, the patch keeps its "Got:" lines but gets no spread lines
    // or entries.
    if (!DeltaColorArray(colours[n], spread)) continue;
    LogSpread(spread, log);
    AddSpreadEntries(n, spread, entries);
  }
  return true;
}

bool RunResultFileStatistics(const QStringList& paths, const ResultAnalysisFiles& out, ResultLog& log,
                             KeyReadError& error) {
  const ResultFiles files = ReadResultFiles(paths);
  std::vector<IniEntry> spread;
  // A colour failure ends the run before any SNR key is read or any file written.
  if (!AnalyzeDeltaColorFiles(files, log, spread, error)) return false;
  std::vector<IniEntry> statistics;
  // An SNR failure only stops the SNR pass; the spread and the keys done so far are still written.
  const bool complete = AnalyzeSnrKeys(files, log, statistics, error);
  if (!complete) log.Append(LogLine(error));
  // A separate error keeps the SNR reason in |error|. A write failure replaces it only when the
  // SNR pass was complete. Spread is written first, and if it fails the statistics file is not
  // written.
  KeyReadError writeError;
  if (WriteAnalysisEntries(out.spread, spread, writeError) &&
      WriteAnalysisEntries(out.statistics, statistics, writeError))
    return complete;
  log.Append(LogLine(writeError));
  if (complete) error = writeError;
  return false;
}

bool RunResultFileTest(const QString& folder, ResultLog& log, KeyReadError& error) {
  QStringList paths;
  // Always exactly four files, cam0 to cam3.
  for (int i = 0; i < 4; ++i) paths << QDir(folder).filePath(QStringLiteral("cam%1.bmp.inf").arg(i));
  const ResultFiles files = ReadResultFiles(paths);
  std::vector<std::vector<std::vector<double>>> snr;
  // Every patch is read and checked before any statistic is logged or written.
  if (!ReadAllSnrValues(files, snr, error)) {
    log.Append(LogLine(error));
    return false;
  }
  const QStringList names = SplitStatisticNames(kTestStatistics);
  // Padded labels in the same order as the names in kTestStatistics, so column s matches label s.
  const char* const labels[] = {"_Min:    ", "_Max:    ", "_Mean:   ", "_StdDev: "};
  std::vector<IniEntry> entries;
  for (int n = 1; n <= kPatchCount; ++n) {
    const StatisticsMatrix result = ComputeStatistics(snr[n], names);
    // E.g. "SNR_R-G-B-L_1_Mean:   41.2000 ,  40.1000 , " for two fields.
    for (int s = 0; s < 4; ++s) log.Append(SnrKey(n) + labels[s] + FieldFigures(result, s, " ,", "  ") + ' ');
    const auto keys = StatisticsEntries(kResultInfoSection, SnrKey(n), names, result);
    entries.insert(entries.end(), keys.begin(), keys.end());
  }
  // The analysis file goes into the same folder as the inputs.
  if (WriteAnalysisFile(QDir(folder).filePath(kFileAnalysisName), entries, error)) return true;
  log.Append(LogLine(error));
  return false;
}
