/*
 * Tests the statistics over repeated chart measurements. SplitValueFields and SplitStatisticNames
 * parse value and name lists, and StatisticOf computes one named statistic. AnalyzeIniValues gives
 * the statistics of one key across files and writes them to an analysis INI.
 * RunResultFileStatistics first logs the colour spread (Delta E00, E94, C00) of each patch's
 * CIE_Lab values, then ten statistics for each SNR key, writing both into one file.
 * RunResultFileTest does four statistics over cam0 to cam3 in a folder. ResultFileText builds the
 * result files, and WriteThreeCaptures gives three captures whose first SNR key runs from 40 to
 * 47.
 */
#include "colourchart/result_statistics.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <cmath>
#include <functional>

#include "base/ini_file.h"
#include "test_support.h"

namespace {

// A result file as the chart measurement writes its "Color Info" section:
// every patch n has CIE_Lab_n = lab(n) and SNR_R-G-B-L_n = snr(n); the
// keys of |skip| are left out and |lineEnd| ends every line.
struct ResultFileText {
  // Patch n gets L* n, a* 1.5 and b* -2 in every file built this way, so the colour spread between
  // such files is zero.
  std::function<QString(int)> lab = [](int n) { return QStringLiteral("%1.0000 ,1.5000 ,-2.0000").arg(n); };
  std::function<QString(int)> snr = [](int n) { return QStringLiteral("%1.0000,%2.0000,30.0000,31.0000").arg(n).arg(n + 1); };
  QStringList skip;
  // Tests replace this with CR or LF alone to check that each line-end style is read.
  QByteArray lineEnd = "\r\n";

  QByteArray Bytes() const {
    QStringList lines{"[Delta E00]", "Delta E00( 1)=1.000", "[Color Info]"};
    for (int n = 1; n <= 24; ++n) lines << QStringLiteral("CIE_Lab_%1=").arg(n) + lab(n);
    for (int n = 1; n <= 24; ++n) lines << QStringLiteral("SNR_R-G-B-L_%1=").arg(n) + snr(n);
    QByteArray bytes;
    for (const QString& line : lines) {
      // The text before '=' is compared with skip, so a named key drops out; a section header has
      // no '=' and would be compared whole.
      if (!skip.contains(line.section('=', 0, 0))) bytes += line.toUtf8() + lineEnd;
    }
    return bytes;
  }
};

// The three captures of the worked example: SNR_R-G-B-L_1 is
// 40,41,42,43 / 42,43,44,45 / 44,45,46,47.
QStringList WriteThreeCaptures(const TempFolder& folder, std::function<void(int, ResultFileText&)> change = {}) {
  QStringList paths;
  for (int i = 0; i < 3; ++i) {
    ResultFileText text;
    text.snr = [i](int n) {
      // Keys 2 to 24 of capture i are n + i, 4, 3, 4; for key 24 the sums over the three captures
      // are 24 + 25 + 26 = 75, 12, 9 and 12.
      if (n != 1) return QStringLiteral("%1.0000,4,3,4").arg(n + i);
      const int b = 40 + 2 * i;
      // A blank before the first comma, as measurement output has, checks that the parser splits
      // at blanks too.
      return QStringLiteral("%1.0000 ,%2,%3,%4").arg(b).arg(b + 1).arg(b + 2).arg(b + 3);
    };
    // The change runs after the defaults are set, so it can replace the SNR text, the colours, the
    // skip list or the line end.
    if (change) change(i, text);
    // The names cam0.bmp.inf to cam2.bmp.inf appear in the error messages that later tests expect.
    paths << folder.WriteFile(QStringLiteral("cam%1.bmp.inf").arg(i), text.Bytes());
  }
  return paths;
}

TEST(ResultStatisticsTest, FieldsSplitAtCommasAndBlanksKeepingEmptyFields) {
  const struct {
    const char* text;
    QStringList fields;
  } cases[] = {
      {"12.0000 ,1.5000 ,-2.0000", {"12.0000", "1.5000", "-2.0000"}},
      {"40,41,42,43", {"40", "41", "42", "43"}},
      {"12.5000 ", {"12.5000"}},
      {"1 2", {"1", "2"}},
      {"1,,2", {"1", "", "2"}},
      {"1,2,", {"1", "2", ""}},
  };
  // A blank next to a comma or at the end adds no field, but two commas, or a comma at the end,
  // keep an empty field.
  for (const auto& c : cases) EXPECT_EQ(SplitValueFields(c.text), c.fields) << c.text;
  // Names are split at commas, blanks around them are dropped and their letter case is kept.
  EXPECT_EQ(SplitStatisticNames("Sum,           SumOfSquares,  Min"), (QStringList{"Sum", "SumOfSquares", "Min"}));
  EXPECT_EQ(SplitStatisticNames("Min,max,Mean,StdDev"), (QStringList{"Min", "max", "Mean", "StdDev"}));
}

TEST(ResultStatisticsTest, TheTenStatisticsOfTheWorkedExample) {
  // Worked by hand: values 40, 42, 44; mean 42; deviations 4 + 0 + 4.
  const std::vector<double> values{40, 42, 44};
  const struct {
    const char* name;
    double expected;
  } cases[] = {
      {"Mean", 42},         {"Sum", 126},          {"SumOfSquares", 5300},          {"Min", 40},
      {"max", 44},          {"TotalVariance", 8},  {"Variance", 4},                 {"StdDev", 2},
      {"PopnVariance", 8.0 / 3}, {"POPNSTDDEV", 1.6329931618554521}, {"Median", 0},
  };
  // Names match in any letter case, as "max" and "POPNSTDDEV" show.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(StatisticOf(c.name, values), c.expected) << c.name;
}

TEST(ResultStatisticsTest, SumIsCompensatedAndVarianceTakesTheMeanFirst) {
  std::vector<double> many{1.0};
  many.insert(many.end(), 100, 1e-16);  // each alone is lost when added to 1
  // One hundred values of 1e-16 add up to 1e-14, which plain running addition would lose.
  EXPECT_NEAR(StatisticOf("Sum", many), 1 + 1e-14, 1e-16);
  // 4, 7, 13, 16 around 1e9: squares of the raw values would lose them.
  const std::vector<double> offset{1e9 + 4, 1e9 + 7, 1e9 + 13, 1e9 + 16};
  // The mean is 1e9 + 10, so the deviations are -6, -3, 3 and 6, with squares summing to 90; 90 /
  // (4 - 1) = 30.
  EXPECT_DOUBLE_EQ(StatisticOf("Variance", offset), 30);
  EXPECT_DOUBLE_EQ(StatisticOf("TotalVariance", offset), 90);
}

TEST(AnalyzeIniValuesTest, ThreeFilesGiveTheStatisticsAndTheAnalysisFile) {
  TempFolder folder;
  const QStringList files = WriteThreeCaptures(folder);
  const QString out = folder.Path("analysis.inf");
  StatisticsMatrix result;
  KeyReadError error;
  ASSERT_TRUE(AnalyzeIniValues(files, "Color Info", "SNR_R-G-B-L_1", "Min,max,Mean,StdDev", result, out, error))
      << error.message.toStdString();
  // One row for each of the key's four fields, holding the statistics in the order they were
  // named.
  ASSERT_EQ(result.size(), 4u);
  // Field 0 takes 40, 42 and 44: Min 40, max 44, Mean 42, StdDev 2; field 3 takes 43, 45 and 47.
  EXPECT_EQ(result[0], (std::vector<double>{40, 44, 42, 2}));
  EXPECT_EQ(result[3], (std::vector<double>{43, 47, 45, 2}));
  const IniFile analysis(out);
  // Each key is the value key, "_" and the statistic's name as given; the value is one number per
  // field, each followed by a comma.
  EXPECT_EQ(analysis.ReadString("Color Info", "SNR_R-G-B-L_1_Mean", ""), "42,43,44,45,");
  EXPECT_EQ(analysis.ReadSection("Color Info"),
            (QStringList{"SNR_R-G-B-L_1_Min", "SNR_R-G-B-L_1_max", "SNR_R-G-B-L_1_Mean", "SNR_R-G-B-L_1_StdDev"}));
}

TEST(AnalyzeIniValuesTest, BadFilesAreRefusedNamingTheFileAndKey) {
  TempFolder folder;
  const QStringList good = WriteThreeCaptures(folder);
  const QString fewer = folder.WriteFile("fewer.inf", "[Color Info]\nSNR_R-G-B-L_1=40,41,42\n");
  const QString word = folder.WriteFile("word.inf", "[Color Info]\nSNR_R-G-B-L_1=40,4x1,42,43\n");
  const QString gap = folder.WriteFile("gap.inf", "[Color Info]\nSNR_R-G-B-L_1=40,,42,43\n");
  const QString empty = folder.WriteFile("empty.inf", "");
  const struct {
    const char* name;
    QStringList files;
    QString message;
    bool notANumber;
  } cases[] = {
      {"an earlier file has fewer fields", {fewer, good[0], good[1]},
       good[0] + ": SNR_R-G-B-L_1 has 4 fields, but 3 fields in " + fewer, false},
      {"a field that is no number", {good[0], word},
       "read float value error:" + word + "\r\nsection:Color Info\r\nIdent name:SNR_R-G-B-L_1\r\nIdent value[1]:4x1\r\n",
       true},
      {"an empty field", {good[0], gap},
       "read float value error:" + gap + "\r\nsection:Color Info\r\nIdent name:SNR_R-G-B-L_1\r\nIdent value[1]:\r\n",
       true},
      {"an empty file", {good[0], empty}, empty + ": no value SNR_R-G-B-L_1 in section Color Info", false},
      {"a missing file", {good[0], folder.Path("none.inf")},
       folder.Path("none.inf") + ": no value SNR_R-G-B-L_1 in section Color Info", false},
      {"a single file", {good[0]}, "at least two result files are needed for the statistics (1 given)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StatisticsMatrix result;
    KeyReadError error;
    const QString out = folder.Path("out.inf");
    // Every case fails.
    EXPECT_FALSE(AnalyzeIniValues(c.files, "Color Info", "SNR_R-G-B-L_1", "Mean", result, out, error));
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(error.notANumber, c.notANumber);
    // A failed analysis writes no output file.
    EXPECT_FALSE(QFileInfo::exists(out));
  }
}

TEST(ResultFileStatisticsTest, DropRunLogsTheSpreadAndTheTenStatisticsAndWritesOneFile) {
  TempFolder folder;
  // One capture has CR-only line ends, one LF; all hold the same colours.
  const QStringList files = WriteThreeCaptures(folder, [](int i, ResultFileText& text) {
    text.lineEnd = i == 1 ? "\r" : i == 2 ? "\n" : "\r\n";
  });
  const QString out = folder.Path("x-rite_files_analysis.inf");
  StringListLog log;
  KeyReadError error;
  // Both output paths name the same file, so the colour sections and the statistics go into one
  // analysis file.
  ASSERT_TRUE(RunResultFileStatistics(files, {out, out}, log, error)) << log.Lines().join('\n').toStdString();
  const QStringList& lines = log.Lines();
  // The header and the three file names come first, then for each patch its number and one "Got"
  // line per file.
  EXPECT_EQ(lines.mid(0, 6), (QStringList{"Analysis_Delta E00 E94 C00:", files[0], files[1], files[2], "#_1",
                                          "Got:CIE_Lab_1= 1.0000 ,1.5000 ,-2.0000"}));
  // After the three "Got" lines of patch 1 come eight spread figures and a "----" line; the log
  // has no Delta_C00_max line.
  EXPECT_EQ(lines.mid(8, 9),
            (QStringList{"Delta_E00_min: 0.0000", "Delta_E00_max: 0.0000", "Delta_E00_avg: 0.0000",
                         "Delta_E94_min: 0.0000", "Delta_E94_max: 0.0000", "Delta_E94_avg: 0.0000",
                         "Delta_C00_min: 0.0000", "Delta_C00_avg: 0.0000", "----"}));
  // The first field's sum over the captures is 40 + 42 + 44 = 126; the other fields follow one
  // higher each time.
  const int first = static_cast<int>(lines.indexOf("SNR_R-G-B-L_1_Sum=126.0000 , 129.0000 , 132.0000 , 135.0000 , "));
  ASSERT_GE(first, 0);
  // The log orders the statistics as Sum, SumOfSquares, Min, Max, StdDev, PopnStdDev, Variance,
  // Mean, PopnVariance and TotalVariance, with four decimals.
  EXPECT_EQ(lines.mid(first + 1, 9),
            (QStringList{"SNR_R-G-B-L_1_SumOfSquares=5300.0000 , 5555.0000 , 5816.0000 , 6083.0000 , ",
                         "SNR_R-G-B-L_1_Min=40.0000 , 41.0000 , 42.0000 , 43.0000 , ",
                         "SNR_R-G-B-L_1_Max=44.0000 , 45.0000 , 46.0000 , 47.0000 , ",
                         "SNR_R-G-B-L_1_StdDev=2.0000 , 2.0000 , 2.0000 , 2.0000 , ",
                         "SNR_R-G-B-L_1_PopnStdDev=1.6330 , 1.6330 , 1.6330 , 1.6330 , ",
                         "SNR_R-G-B-L_1_Variance=4.0000 , 4.0000 , 4.0000 , 4.0000 , ",
                         "SNR_R-G-B-L_1_Mean=42.0000 , 43.0000 , 44.0000 , 45.0000 , ",
                         "SNR_R-G-B-L_1_PopnVariance=2.6667 , 2.6667 , 2.6667 , 2.6667 , ",
                         "SNR_R-G-B-L_1_TotalVariance=8.0000 , 8.0000 , 8.0000 , 8.0000 , "}));
  // 1 header + 3 names + 24 patches of 13 lines + 24 keys of 10 lines = 556.
  EXPECT_EQ(lines.size(), 1 + 3 + 24 * (1 + 3 + 9) + 24 * 10);

  const IniFile analysis(out);
  QStringList expectedSections;
  for (int n = 1; n <= 24; ++n) expectedSections << QStringLiteral("color_%1").arg(n);
  expectedSections << "Color Info";
  // Twenty-four color_n sections hold the spread, followed by the Color Info statistics.
  EXPECT_EQ(analysis.ReadSections(), expectedSections);
  // The file holds Delta_C00_max, which the log leaves out.
  EXPECT_EQ(analysis.ReadString("color_24", "Delta_C00_max", ""), "0.0000");
  EXPECT_EQ(analysis.ReadString("Color Info", "SNR_R-G-B-L_1_PopnVariance", ""),
            "2.66666666666667,2.66666666666667,2.66666666666667,2.66666666666667,");
  // Key 24's sums as traced in WriteThreeCaptures: 75, 12, 9 and 12.
  EXPECT_EQ(analysis.ReadString("Color Info", "SNR_R-G-B-L_24_Sum", ""), "75,12,9,12,");
}

TEST(ResultFileStatisticsTest, ColourSpreadOfAKnownPair) {
  // CIEDE2000 test pair 1 of Sharma, Wu and Dalal: 2.0425.
  TempFolder folder;
  QStringList files;
  for (const char* lab : {"50.0000 ,2.6772 ,-79.7751", "50.0000 ,0.0000 ,-82.7485"}) {
    ResultFileText text;
    text.lab = [lab](int) { return QString(lab); };
    files << folder.WriteFile(QStringLiteral("%1.inf").arg(files.size()), text.Bytes());
  }
  StringListLog log;
  std::vector<IniEntry> entries;
  KeyReadError error;
  // Two files give one pair per patch, so min, max and average of the spread are all the same
  // value.
  ASSERT_TRUE(AnalyzeDeltaColorFiles(ReadResultFiles(files), log, entries, error));
  EXPECT_TRUE(log.Lines().contains("Delta_E00_min: 2.0425"));
  EXPECT_TRUE(log.Lines().contains("Delta_E00_avg: 2.0425"));
  // Nine entries per patch: min, max and average of each of Delta E00, E94 and C00.
  ASSERT_EQ(entries.size(), 24u * 9);
  // Entry 1 is the second of patch 1, which shows the order min, max, avg.
  EXPECT_EQ(entries[1].section, "color_1");
  EXPECT_EQ(entries[1].key, "Delta_E00_max");
  EXPECT_EQ(entries[1].value, "2.0425");
}

// A bad colour stops the run before anything is logged or written; a bad
// SNR key stops it there, after the colour spread and the statistics of the
// keys before it, which are written.
TEST(ResultFileStatisticsTest, ABadFileStopsTheRunWhereItIsFound) {
  const struct {
    const char* name;
    std::function<void(ResultFileText&)> spoil;
    QString reasonEnd;
    bool everyFile = false;
    // Without everyFile only the third capture, cam2.bmp.inf, is spoiled.
    int snrKey = 0;  // the SNR key that stops the run; 0: a colour stops it first
  } cases[] = {
      {"a missing SNR key late in the list", [](ResultFileText& t) { t.skip << "SNR_R-G-B-L_20"; },
       ": no value SNR_R-G-B-L_20 in section Color Info", false, 20},
      {"a colour that is no number", [](ResultFileText& t) { t.lab = [](int n) { return n == 7 ? "1 ,b ,3" : "1 ,2 ,3"; }; },
       "Ident value[1]:b"},
      {"colours with two fields", [](ResultFileText& t) { t.lab = [](int) { return QString("1 ,2"); }; },
       "has 2 fields in CIE_Lab_1; an L*a*b* colour needs 3", true},
      {"a colour with fewer fields than the others", [](ResultFileText& t) { t.lab = [](int) { return QString("1 ,2"); }; },
       "CIE_Lab_1 has 2 fields, but 3 fields in "},
      // Finite but beyond what a measurement writes: the spread and the
      // statistics would come out as nan or inf.
      {"a lightness of 1e200", [](ResultFileText& t) { t.lab = [](int n) { return n == 13 ? "1e200 ,1 ,1" : "50 ,1 ,1"; }; },
       "cam2.bmp.inf: CIE_Lab_13 field 0 is 1e+200, not an L* from 0 to 100"},
      {"a negative lightness", [](ResultFileText& t) { t.lab = [](int) { return QString("-0.5 ,1 ,1"); }; },
       "CIE_Lab_1 field 0 is -0.5, not an L* from 0 to 100"},
      {"an a* beyond 200", [](ResultFileText& t) { t.lab = [](int n) { return n == 3 ? "50 ,200.5 ,0" : "50 ,1 ,1"; }; },
       "CIE_Lab_3 field 1 is 200.5, not an a* from -200 to 200"},
      {"a b* beyond -200", [](ResultFileText& t) { t.lab = [](int) { return QString("100 ,-200 ,-1e9"); }; },
       "CIE_Lab_1 field 2 is -1e+09, not a b* from -200 to 200"},
      {"an SNR of 1e308", [](ResultFileText& t) { t.snr = [](int n) { return n == 5 ? "40,1e308,1,1" : "40,1,1,1"; }; },
       "cam2.bmp.inf: SNR_R-G-B-L_5 field 1 is 1e+308, not an SNR from -10000 to 10000 dB", false, 5},
      {"an SNR of -1e308", [](ResultFileText& t) { t.snr = [](int) { return QString("-1e308,1,1,1"); }; },
       "SNR_R-G-B-L_1 field 0 is -1e+308, not an SNR from -10000 to 10000 dB", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const QStringList files = WriteThreeCaptures(folder, [&](int i, ResultFileText& text) {
      if (i == 2 || c.everyFile) c.spoil(text);
    });
    // An existing analysis file with its own key, to show whether a run leaves it alone or updates
    // it.
    const QString out = folder.WriteFile("x-rite_files_analysis.inf", "[Color Info]\r\nold=1\r\n");
    StringListLog log;
    KeyReadError error;
    EXPECT_FALSE(RunResultFileStatistics(files, {out, out}, log, error));
    ASSERT_FALSE(log.Lines().isEmpty());
    EXPECT_TRUE(log.Lines().last().contains(c.reasonEnd)) << log.Lines().last().toStdString();
    if (c.snrKey == 0) {
      // A colour fault is found before anything is logged, so the reason is the only line and the
      // file keeps its bytes.
      EXPECT_EQ(log.Lines().size(), 1) << log.Lines().join('\n').toStdString();
      EXPECT_EQ(ReadFileBytes(out), "[Color Info]\r\nold=1\r\n");
      continue;
    }
    const QString stopped = QStringLiteral("SNR_R-G-B-L_%1_").arg(c.snrKey);
    const QString before = QStringLiteral("SNR_R-G-B-L_%1_Mean").arg(c.snrKey - 1);
    EXPECT_EQ(log.Lines().first(), "Analysis_Delta E00 E94 C00:");
    EXPECT_FALSE(log.Lines().join('\n').contains(stopped));
    // The Mean of the key before the faulty one is logged once; a fault in key 1 leaves no key
    // before it.
    EXPECT_EQ(log.Lines().filter(QRegularExpression("^" + before + "=")).size(), c.snrKey > 1 ? 1 : 0);
    const IniFile analysis(out);
    // A run stopped at an SNR key updates the existing file and keeps its old key.
    EXPECT_EQ(analysis.ReadString("Color Info", "old", ""), "1");
    EXPECT_NE(analysis.ReadString("color_24", "Delta_E00_avg", "none"), "none");
    EXPECT_EQ(analysis.ReadString("Color Info", before, "none") != "none", c.snrKey > 1);
    // Nothing of the faulty key reaches the file.
    EXPECT_EQ(analysis.ReadString("Color Info", stopped + "Mean", "none"), "none");
  }
}

TEST(ResultFileTestTest, FourCamFilesGiveFourLinesAKeyAndTheirAnalysisFile) {
  TempFolder folder;
  for (int i = 0; i < 4; ++i) {
    ResultFileText text;
    // Field 1 of key n in cam i is 10i + n, field 2 is 2i, field 3 is 5 and field 4 is -i.
    text.snr = [i](int n) { return QStringLiteral("%1,%2,%3,%4").arg(10 * i + n).arg(2 * i).arg(5).arg(-i); };
    folder.WriteFile(QStringLiteral("cam%1.bmp.inf").arg(i), text.Bytes());
  }
  StringListLog log;
  KeyReadError error;
  ASSERT_TRUE(RunResultFileTest(QDir(folder.Path(".")).absolutePath(), log, error));
  // Field 1 of key 1: 1, 11, 21, 31 (mean 16, sample deviation sqrt(500 / 3)).
  EXPECT_EQ(log.Lines().mid(0, 4),
            (QStringList{"SNR_R-G-B-L_1_Min:    1.0000 ,  0.0000 ,  5.0000 ,  -3.0000 , ",
                         "SNR_R-G-B-L_1_Max:    31.0000 ,  6.0000 ,  5.0000 ,  0.0000 , ",
                         "SNR_R-G-B-L_1_Mean:   16.0000 ,  3.0000 ,  5.0000 ,  -1.5000 , ",
                         "SNR_R-G-B-L_1_StdDev: 12.9099 ,  2.5820 ,  0.0000 ,  1.2910 , "}));
  // Four lines (Min, Max, Mean, StdDev) for each of 24 keys.
  EXPECT_EQ(log.Lines().size(), 96);
  // Key 2's max: 30 + 2 = 32, then 6, 5 and 0, stored under the name "max".
  EXPECT_EQ(IniFile(folder.Path("x-rite_file_analysis.inf")).ReadString("Color Info", "SNR_R-G-B-L_2_max", ""),
            "32,6,5,0,");
}

TEST(ResultFileTestTest, AMissingCamFileIsNamedAndNoFiguresAreLogged) {
  TempFolder folder;
  // Only cam0 to cam2 are written, so cam3.bmp.inf is missing.
  for (int i = 0; i < 3; ++i) folder.WriteFile(QStringLiteral("cam%1.bmp.inf").arg(i), ResultFileText().Bytes());
  StringListLog log;
  KeyReadError error;
  const QString dir = QDir(folder.Path(".")).absolutePath();
  EXPECT_FALSE(RunResultFileTest(dir, log, error));
  // The only line names the missing cam3 file; no figures are logged before it.
  EXPECT_EQ(log.Lines(), QStringList{QDir(dir).filePath("cam3.bmp.inf") + ": no value SNR_R-G-B-L_1 in section Color Info"});
  // A failed run writes no analysis file.
  EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath("x-rite_file_analysis.inf")));
}

}  // namespace
