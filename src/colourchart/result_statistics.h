#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "base/ini_file.h"
#include "base/result_log.h"

// Statistics over the ColorChecker result files of several captures of the
// same chart: per-key statistics of the numbers of one key across the
// files, and the pairwise colour spread of every patch.

inline const QString kResultInfoSection = QStringLiteral("Color Info");
// The analysis files.
inline const QString kFileAnalysisName = QStringLiteral("x-rite_file_analysis.inf");
inline const QString kFilesAnalysisName = QStringLiteral("x-rite_files_analysis.inf");

// The names of a statistic list, split at commas and blanks, empty names
// dropped: "Sum,   SumOfSquares,  Min" -> Sum, SumOfSquares, Min.
QStringList SplitStatisticNames(const QString& names);

// The fields of a value: split at commas, blanks around a comma belong to
// it and a blank alone separates too; an empty field between two commas
// (or after a last comma) is kept. "1 ,2 ,3" -> 1, 2, 3; "1,,2" -> 1, "", 2.
QStringList SplitValueFields(const QString& text);

// The statistic |name| (any letter case) of the values: Mean, Sum
// (compensated), SumOfSquares, Min, Max, TotalVariance (two passes),
// Variance and StdDev (sample, k - 1), PopnVariance and PopnStdDev
// (population, k). Any other name gives 0. Needs at least two values.
double StatisticOf(const QString& name, const std::vector<double>& values);

// Result files read once each, in the order given.
struct ResultFiles {
  QStringList paths;
  std::vector<IniSnapshot> contents;
};
ResultFiles ReadResultFiles(const QStringList& paths);

// Why the numbers of a key could not be taken from the files.
struct KeyReadError {
  // A field is not a number; the window shows |message| in an error box.
  bool notANumber = false;
  QString message;
};

// The numbers of |key| in |section| of every file: values[field][file].
// Every file must hold the key with the same number of fields, each a
// number; otherwise false with the reason, naming the file and the key.
bool ReadKeyValues(const ResultFiles& files, const QString& section, const QString& key,
                   std::vector<std::vector<double>>& values, KeyReadError& error);

// One row per field, one column per statistic name.
using StatisticsMatrix = std::vector<std::vector<double>>;
StatisticsMatrix ComputeStatistics(const std::vector<std::vector<double>>& values, const QStringList& names);

// The analysis-file keys of one key's statistics: key + "_" + name (the name
// as requested), valued with every field's figure in the general form, each
// followed by ",".
std::vector<IniEntry> StatisticsEntries(const QString& section, const QString& key, const QStringList& names,
                                        const StatisticsMatrix& result);

// The statistics |names| (one text, comma-separated) of |key| across the
// files (at least two) into |result|. When |outFile| is given, the keys are
// written into it in one go. False, with the reason in |error|, when a file
// lacks the key, a field is not a number, the field counts differ, there are
// fewer than two files or the analysis file cannot be written.
bool AnalyzeIniValues(const QStringList& files, const QString& section, const QString& key, const QString& names,
                      StatisticsMatrix& result, const QString& outFile, KeyReadError& error);

// The pairwise colour differences of every patch's "CIE_Lab_" + n across the
// files: logs the values read and the spread, and adds the nine keys of
// section "color_" + n to |entries|. The files are checked first: false, with
// nothing logged but the reason, when a value is missing or not three
// numbers (the reason also in |error|).
bool AnalyzeDeltaColorFiles(const ResultFiles& files, ResultLog& log, std::vector<IniEntry>& entries,
                            KeyReadError& error);

// Where the statistics of dropped result files go: the colour spread's
// sections and the key statistics; either may be empty (not written) and
// both may name the same file.
struct ResultAnalysisFiles {
  QString spread;
  QString statistics;
};

// The statistics of the dropped result files: the colour spread (every
// colour is checked before anything is logged), then the ten statistics of
// every "SNR_R-G-B-L_" + n, with their log lines, up to the first key that a
// file lacks or holds badly; that stops the run with a line naming the file
// and the key. What was computed is then written, each file once. False
// after a logged reason; |error| tells whether it was a field that is not a
// number.
bool RunResultFileStatistics(const QStringList& paths, const ResultAnalysisFiles& out, ResultLog& log,
                             KeyReadError& error);

// The fixed comparison of "cam0.bmp.inf" ... "cam3.bmp.inf" in |folder|:
// Min, max, Mean and StdDev of every "SNR_R-G-B-L_" + n, four log lines a
// key, written to "x-rite_file_analysis.inf" in the folder. False after a
// logged reason.
bool RunResultFileTest(const QString& folder, ResultLog& log, KeyReadError& error);
