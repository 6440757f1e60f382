/*
 * Runs the tool's colour-chart, result-file statistics and job commands against pictures and
 * settings files built in temporary folders. It checks the exit status, printed lines, --json
 * records and the files left on disk. CliChartTest paints the reference chart from settings that
 * AddMissingChartSections fills, places it in a larger grey picture, and its Run helper puts
 * --settings in front of each argument list. Most tests therefore measure a chart whose patches
 * equal their references. Other tests write their own settings, .inf result files or job files, or
 * copy the tool itself, and check that failures print a reason, exit 1 or 2, and leave existing
 * files as they were.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "base/file_access.h"
#include "base/ini_file.h"
#include "base/numbers.h"
#include "cli_test_support.h"
#include "colourchart/chart_reference.h"
#include "colourchart/default_settings.h"
#include "colourchart/result_statistics.h"
#include "imaging/image_file.h"
#include "test_support.h"

namespace {

// A 1300 x 900 grey picture with the shipped reference chart painted at
// 1200 x 800 from (50, 50).
class CliChartTest : public ::testing::Test {
 protected:
  // The chart sections must be in the settings file before DrawRefChart reads them. The ASSERT
  // ends SetUp if painting fails, so no test goes on to measure an unpainted chart.
  void SetUp() override {
    settings = folder.Path("settings.ini");
    AddMissingChartSections(settings);
    PixelBuffer chart = NewPixelBuffer(1200, 800);
    StringListLog log;
    ASSERT_TRUE(DrawRefChart(chart, settings, kColorChecker0, log));
    PixelBuffer picture = NewPixelBuffer(1300, 900);
    picture.fill(QColor(205, 205, 205));
    // Each of the 800 chart rows, 1200 pixels long, goes to row y + 50 from column 50. The chart
    // thus covers x 50..1249 and y 50..849 inside a 50-pixel grey border.
    for (int y = 0; y < 800; ++y) std::copy_n(Row(chart, y), 1200, Row(picture, y + 50) + 50);
    image = folder.Path("cam0.png");
    WritePixelBuffer(image, picture, 95);
  }
  // Prepends --settings with the fixture's file, so the tool reads the same sections that painted
  // the chart.
  CliRun Run(QStringList arguments) { return RunTool(QStringList{"--settings", settings} + arguments); }

  TempFolder folder;
  QString settings;
  QString image;
};

TEST_F(CliChartTest, CropOrTrimMeasuresThePaintedChartAsItsReferences) {
  const struct {
    QStringList options;
    QStringList firstLines;
  } cases[] = {
      {{"--crop", "50,50,1200,800"}, {"file name: " + image + ".inf", "color X =6"}},
      {{"--trim"}, {"position:[ 50, 50],[1249,849]", "file name: " + image + ".inf", "color X =6"}},
  };
  for (const auto& c : cases) {
    // The result file is removed first, so each case writes it afresh and the section checks below
    // see only this run.
    QFile::remove(image + ".inf");
    const CliRun run = Run(c.options + QStringList{"colorchecker", image});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n');
    // With --trim the found corners come first. The inclusive right edge 1249 is 50 + 1200 - 1.
    EXPECT_EQ(lines.mid(0, c.firstLines.size()), c.firstLines);
    EXPECT_TRUE(lines.contains("color_RGB_1 = 115.00,  82.00,  68.00,   90.00 "));
    EXPECT_TRUE(lines.contains("ref_RGB_1=     115,    82,     68"));
    EXPECT_TRUE(lines.contains("ref_Lab_1 =  37.99, 13.56, 14.06"));
    EXPECT_TRUE(lines.contains("color_RGB_24 =  52.00,  52.00,  52.00,   52.00 "));
    EXPECT_EQ(lines.filter("Delat_E00_").size(), 24);
    // The output ends with a newline, so the split leaves an empty last element. Size - 3 is the
    // E00 average and size - 2 is the C00 average, which the file-size test shows to be the last
    // printed line.
    EXPECT_TRUE(lines.at(lines.size() - 3).startsWith("delta_E00_avg = "));
    const IniFile result(image + ".inf");
    EXPECT_EQ(result.ReadSections(), (QStringList{"ref CIE_L-a-b", "ref Color R G B Gray", "Obj R G B Gray",
                                                  "Obj L-a-b", "Delta E00", "Delta C00", "Color Info"}));
    // 72 is three times the 24 patches.
    EXPECT_EQ(result.ReadSection("Color Info").size(), 72);
  }
}

TEST_F(CliChartTest, ACropBesideTheChartMeasuresButWarnsOnStderr) {
  // The crop covers rows 0 to 39, all grey above the chart that starts at row 50. The tool still
  // measures and exits 0, but prints the warning on both stdout and stderr.
  const CliRun beside = Run({"--crop", "0,0,1300,40", "colorchecker", "--no-save", image});
  EXPECT_EQ(beside.status, 0) << beside.err.toStdString();
  const QString warning = "warning: the patches do not look like the chart: check the trim or the crop";
  EXPECT_TRUE(beside.out.contains("delta_E00_avg = "));
  EXPECT_TRUE(beside.out.contains(warning));
  EXPECT_TRUE(beside.err.contains(warning)) << beside.err.toStdString();

  // Over the chart itself the same command must not warn.
  const CliRun chart = Run({"--crop", "50,50,1200,800", "colorchecker", "--no-save", image});
  EXPECT_EQ(chart.status, 0);
  EXPECT_FALSE(chart.err.contains("warning")) << chart.err.toStdString();
}

TEST_F(CliChartTest, NoSaveWritesNothingAndJsonCarriesTheFigures) {
  const CliRun run = Run({"--json", "--crop", "50,50,1200,800", "colorchecker", "--no-save", image});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_FALSE(QFile::exists(image + ".inf"));
  const auto record = nlohmann::json::parse(run.out.toStdString());
  EXPECT_EQ(record["lines"][0], "color X =6");
  const auto& values = record["values"];
  // With --no-save the result file is an empty string. A failed measurement gives null instead.
  EXPECT_EQ(values["resultFile"], "");
  ASSERT_EQ(values["patches"].size(), 24u);
  EXPECT_EQ(values["patches"][0]["box"], nlohmann::json({56, 63, 184, 185}));
  EXPECT_NEAR(values["patches"][0]["average"]["R"].get<double>(), 115, 1e-3);
  EXPECT_NEAR(values["patches"][23]["reference"]["L"].get<double>(), 20.461, 1e-4);
  EXPECT_GT(values["E00_avg"].get<double>(), 0);
}

TEST_F(CliChartTest, FailuresKeepTheLinesLoggedBeforeThem) {
  // A result file that cannot be written (the file size limit stands in
  // for a full disk): every line is printed, the reason goes to stderr, the
  // run fails and the old file stays as it was.
  const QByteArray old = "[Notes]\r\nshift=night\r\n";
  folder.WriteFile("cam0.png.inf", old);
  CliRun blocked;
  {
    // The limit lives only inside the braces, so the tool runs under it while the file checks
    // below do not. Active() must hold, or the run would not meet a write failure at all.
    FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.Active());
    blocked = Run({"--crop", "50,50,1200,800", "colorchecker", image});
  }
  EXPECT_EQ(blocked.status, 1);
  const QStringList lines = blocked.out.split('\n', Qt::SkipEmptyParts);
  // The last printed line is the C00 average: every measurement line reached stdout before the
  // write failed.
  EXPECT_TRUE(lines.last().startsWith("delta_C00_avg = ")) << lines.last().toStdString();
  EXPECT_TRUE(blocked.err.startsWith("snipview-cli: colorchecker failed: Cannot write the file"))
      << blocked.err.toStdString();
  EXPECT_TRUE(blocked.err.trimmed().endsWith(FileSizeLimit::Reason())) << blocked.err.toStdString();
  // The old bytes, CR-LF line ends included, must be unchanged after the failed write.
  EXPECT_EQ(ReadFileBytes(image + ".inf"), old);
}

// Each out-of-range layout key is refused with exit 2, one message line on stderr and nothing on
// stdout. The messages show that colour X may go to 6 for colorchecker but to 64 for
// draw-reference.
TEST_F(CliChartTest, LayoutsOutOfRangeAreBadInput) {
  const struct {
    QStringList arguments;  // after --settings FILE
    const char* layout;
    const char* message;
  } cases[] = {
      {{"colorchecker", "--no-save", image}, "border=100000",
       "settings [color checker0] border=100000: \"border\" must be more than 0 and at most 0.5"},
      {{"colorchecker", "--no-save", image}, "offset x=999999",
       "settings [color checker0] offset x=999999: \"offset x\" must be from 0 to 0.45"},
      {{"colorchecker", "--no-save", image}, "color X=8",
       "settings [color checker0] color X=8: \"color X\" must be an integer from 1 to 6"},
      {{"draw-reference", "60", "40", folder.Path("o.png")}, "color X=1000",
       "settings [color checker0] color X=1000: \"color X\" must be an integer from 1 to 64"},
      {{"draw-reference", "60", "40", folder.Path("o.png")}, "color Y=1000",
       "settings [color checker0] color Y=1000: \"color Y\" must be an integer from 1 to 64"},
  };
  for (const auto& c : cases) {
    // The file holds only the section header and the one key under test.
    const QString file = folder.WriteFile("layout.ini", QByteArray("[color checker0]\n") + c.layout + "\n");
    const CliRun run = RunTool(QStringList{"--settings", file} + c.arguments);
    EXPECT_EQ(run.status, 2) << c.layout;
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_EQ(run.err, QString("snipview-cli: ") + c.message + "\n");
  }
  // No case may write o.png, so draw-reference checks the layout before it writes anything.
  EXPECT_FALSE(QFile::exists(folder.Path("o.png")));
}

// The 2 x 1 layout has two patches, so a missing reference section leaves 2 without a reference.
// An empty file keeps the 24-patch layout with none. L1=abc spoils patch 1 only, since patch 2 has
// L2=50.
TEST_F(CliChartTest, MissingReferencesFailWithoutAverages) {
  const QByteArray layout = "[color checker0]\ncolor X=2\ncolor Y=1\n";
  const struct {
    const char* name;
    QByteArray ini;
    int withoutReference;
  } cases[] = {
      {"no reference section", layout, 2},
      {"an empty file", "", 24},
      {"L1=abc", layout + "[X_rate_Color_Lab_Standard]\nL1=abc\na1=0\nb1=0\nL2=50\na2=0\nb2=0\n", 1},
  };
  for (const auto& c : cases) {
    const QString file = folder.WriteFile("refs.ini", c.ini);
    const CliRun run = RunTool({"--settings", file, "--crop", "50,50,1200,800", "colorchecker", "--no-save", image});
    EXPECT_EQ(run.status, 1) << c.name;
    // The same reason ends stdout and follows the failure prefix on stderr, and no average line is
    // printed.
    const QString reason = Fmt("delta_E00_avg, delta_C00_avg: not measured, %d patch(es) without a valid reference "
                               "in [X_rate_Color_Lab_Standard], 0 sampling box(es) too small",
                               c.withoutReference);
    EXPECT_TRUE(run.out.endsWith(reason + "\n")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("delta_E00_avg =")) << c.name;
    EXPECT_EQ(run.err, "snipview-cli: colorchecker failed: " + reason + "\n");

    const CliRun json = RunTool({"--json", "--settings", file, "--crop", "50,50,1200,800", "colorchecker",
                                 "--no-save", image});
    EXPECT_EQ(json.status, 1);
    const auto record = nlohmann::json::parse(json.out.toStdString());
    EXPECT_EQ(record["ok"], false);
    EXPECT_TRUE(record["values"]["E00_avg"].is_null());
    EXPECT_TRUE(record["values"]["patches"][0]["reference"].is_null() ||
                record["values"]["patches"][1]["reference"].is_null());
    // A patch has an E00 figure exactly when it has a reference.
    for (const auto& patch : record["values"]["patches"])
      EXPECT_EQ(patch["E00"].is_null(), patch["reference"].is_null());
  }
}

TEST_F(CliChartTest, AFailedMeasurementLeavesTheResultFileAsItWas) {
  const QString file = folder.WriteFile("refs.ini", "[color checker0]\ncolor X=2\ncolor Y=1\n");
  const QByteArray old = "[Delta E00]\r\nDelta E00( 1)=9\r\n";
  folder.WriteFile("cam0.png.inf", old);
  const CliRun run = RunTool({"--json", "--settings", file, "--crop", "50,50,1200,800", "colorchecker", image});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.startsWith("snipview-cli: colorchecker failed: delta_E00_avg, delta_C00_avg: not measured"))
      << run.err.toStdString();
  // A measurement that failed names no result file (null), unlike --no-save's empty string, and
  // the old file keeps its bytes.
  EXPECT_TRUE(nlohmann::json::parse(run.out.toStdString())["values"]["resultFile"].is_null());
  EXPECT_EQ(ReadFileBytes(image + ".inf"), old);
}

// A result file that is a link to a file elsewhere is not written through:
// the measurement fails with the reason, and the link and its target stay.
TEST_F(CliChartTest, AResultFileThatIsALinkIsNotWrittenThrough) {
  TempFolder elsewhere;
  const QByteArray old = "[Delta E00]\r\nDelta E00( 1)=9\r\n";
  const QString target = elsewhere.WriteFile("other.inf", old);
  // The result name is made a symbolic link to a file in another temporary folder. The target's
  // bytes and the link itself are checked afterwards.
  ASSERT_TRUE(QFile::link(target, image + ".inf"));
  const CliRun run = Run({"--crop", "50,50,1200,800", "colorchecker", image});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.contains("it is a symbolic link")) << run.err.toStdString();
  EXPECT_EQ(ReadFileBytes(target), old);
  EXPECT_EQ(QFileInfo(image + ".inf").symLinkTarget(), target);
}

// Special files are never read, written or replaced: they are named for
// what they are (a FIFO would block a reader for ever).
TEST_F(CliChartTest, UnreadableInputIsBadUsage) {
  const QString fifo = folder.Path("pipe.png");
  // A FIFO named like an image. Opening it to read would block until a writer came, so the tool
  // must refuse it by kind.
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  // An image whose result file name is taken by a folder.
  const QString folderImage = folder.Path("shot.png");
  ASSERT_TRUE(QFile::copy(image, folderImage));
  // A folder takes the result name of shot.png, so colorchecker on that image cannot write its
  // .inf.
  ASSERT_TRUE(QDir(folder.Path(".")).mkdir("shot.png.inf"));
  const struct {
    QStringList arguments;
    const char* message;
  } cases[] = {
      {{"--settings", settings, "colorchecker", folder.Path("none.png")}, "file not found"},
      {{"--settings", folder.Path("none.ini"), "colorchecker", "--no-save", image}, "settings file"},
      {{"--settings", settings, "draw-reference", "--section", "color checker7", "10", "10", folder.Path("o.png")},
       "no section [color checker7]"},
      {{"--settings", settings, "draw-reference", "0", "10", folder.Path("o.png")}, "WIDTH must be"},
      {{"--settings", settings, "--crop", "0,0,2000,10", "chart-bounds", image}, "reaches outside"},
      {{"--settings", settings, "chart-bounds", folder.Path(".")}, "it is a folder"},
      {{"--settings", settings, "chart-bounds", "/dev/null"}, "it is a device"},
      {{"--settings", settings, "chart-bounds", fifo}, "it is a FIFO"},
      {{"--settings", fifo, "colorchecker", "--no-save", image}, "it is a FIFO"},
      {{"--settings", settings, "colorchecker", folderImage}, "it is a folder"},
      {{"--settings", settings, "draw-reference", "10", "10", fifo}, "it is a FIFO"},
      {{"--settings", settings, "draw-reference", "10", "10", "/dev/full"}, "it is a device"},
      {{"--settings", settings, "draw-reference", "10", "10", folder.Path(".")}, "it is a folder"},
  };
  // Each bad input exits 2 with nothing on stdout. The checks after the loop confirm that o.png
  // was never created and that the FIFO and /dev/full are of the kinds the messages name.
  for (const auto& c : cases) {
    const CliRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(folder.Path("o.png")));
  EXPECT_EQ(KindOfFile(fifo), FileKind::Fifo);
  EXPECT_EQ(KindOfFile("/dev/full"), FileKind::Device);
}

TEST_F(CliChartTest, ChartBoundsLine) {
  const CliRun run = Run({"chart-bounds", image});
  EXPECT_EQ(run.status, 0);
  // The corners are inclusive, so the 1200 x 800 chart from (50, 50) ends at (1249, 849).
  EXPECT_EQ(run.out, "position:[ 50, 50],[1249,849]\n");
  const CliRun json = Run({"--json", "chart-bounds", image});
  const auto values = nlohmann::json::parse(json.out.toStdString())["values"];
  EXPECT_EQ(values, nlohmann::json::parse(R"({"left":50,"top":50,"right":1249,"bottom":849})"));
}

TEST_F(CliChartTest, DrawReferencePaintsAndSavesTheChart) {
  const struct {
    QStringList arguments;
    const char* section;
  } cases[] = {
      {{"draw-reference", "600", "400", folder.Path("ref0.png")}, "color checker0"},
      {{"--section=color checker2", "draw-reference", "400", "600", folder.Path("ref2.png")}, "color checker2"},
  };
  for (const auto& c : cases) {
    const CliRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "done\n");
    const QString out = c.arguments.last();
    // The third- and second-last arguments are the width and height. The expected chart is painted
    // in-process with the same settings and section, then compared pixel for pixel with the file
    // the tool wrote.
    PixelBuffer expected = NewPixelBuffer(c.arguments.at(c.arguments.size() - 3).toInt(),
                                          c.arguments.at(c.arguments.size() - 2).toInt());
    StringListLog log;
    ASSERT_TRUE(DrawRefChart(expected, settings, c.section, log));
    EXPECT_EQ(ReadPixelBuffer(out), expected) << c.section;
  }
}

// The tool as a new user runs it: beside it no settings file yet.
TEST(CliChartDefaults, ShippedReferencesGoBesideTheTool) {
  TempFolder folder;
  const QString tool = folder.Path("snipview-cli");
  // A copy of the tool in an empty folder has no settings file beside it. The assertions show that
  // its first run writes snipview.ini there with the five default sections.
  ASSERT_TRUE(QFile::copy(SNIPVIEW_CLI_PATH, tool));
  PixelBuffer picture = NewPixelBuffer(120, 80);
  picture.fill(QColor(115, 82, 68));
  const QString image = folder.Path("patch.png");
  WritePixelBuffer(image, picture, 95);

  // Runs the copied tool directly, with up to 60 seconds to finish. A non-zero exit shows its
  // stderr.
  auto run = [&] {
    QProcess process;
    process.start(tool, {"colorchecker", "--no-save", image});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).split('\n');
  };
  const QStringList lines = run();
  const QString settings = folder.Path("snipview.ini");
  EXPECT_EQ(IniFile(settings).ReadSections(), (QStringList{"color checker0", "color checker1",
                                                           "color checker2", "X_rate_Color_Lab_Standard",
                                                           "flat field"}));
  EXPECT_TRUE(lines.contains("ref_RGB_1=     115,    82,     68"));
  EXPECT_TRUE(lines.contains("ref_Lab_24 =  20.46, -0.08, -0.97"));

  // A user's own reference is kept.
  IniFile(settings).WriteString("color checker0", "1_R", "116");
  EXPECT_TRUE(run().contains("ref_RGB_1=     116,    82,     68"));
}

// ---------------------------------------------------------------- result-file statistics, job

// Three result files whose SNR_R-G-B-L_n are 40,41,42,43 / 42,43,44,45 /
// 44,45,46,47 and whose colours are all alike.
QStringList WriteResultFiles(const TempFolder& folder) {
  QStringList paths;
  for (int i = 0; i < 3; ++i) {
    QByteArray text = "[Color Info]\n";
    for (int n = 1; n <= 24; ++n) text += QStringLiteral("CIE_Lab_%1=50.0000 ,2.0000 ,-3.0000\n").arg(n).toUtf8();
    for (int n = 1; n <= 24; ++n) {
      const int b = 40 + 2 * i;
      text += QStringLiteral("SNR_R-G-B-L_%1=%2,%3,%4,%5\n").arg(n).arg(b).arg(b + 1).arg(b + 2).arg(b + 3).toUtf8();
    }
    paths << folder.WriteFile(QStringLiteral("cam%1.bmp.inf").arg(i), text);
  }
  return paths;
}

TEST(CliResultFilesTest, InfStatsPrintsTheLinesOfTheDropAndWritesTheAnalysisFile) {
  TempFolder folder;
  const QStringList files = WriteResultFiles(folder);
  const QString out = folder.Path("analysis.inf");
  const CliRun run = RunTool(QStringList{"inf-stats", "--out", out} + files);
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  StringListLog log;
  KeyReadError error;
  // The same statistics run in-process with an empty output path give the lines the tool must
  // print, one per line.
  ASSERT_TRUE(RunResultFileStatistics(files, {}, log, error));
  EXPECT_EQ(run.out, log.Lines().join('\n') + '\n');
  // Values 40, 42 and 44 have mean 42 and squared deviations 4, 0 and 4. Their sum 8 over n - 1 =
  // 2 gives the variance 4.
  EXPECT_TRUE(log.Lines().contains("SNR_R-G-B-L_7_Variance=4.0000 , 4.0000 , 4.0000 , 4.0000 , "));
  EXPECT_EQ(IniFile(out).ReadString("Color Info", "SNR_R-G-B-L_24_Mean", ""), "42,43,44,45,");
}

TEST(CliResultFilesTest, InfStatsRefusesBadFilesWithStatusOne) {
  TempFolder folder;
  const QStringList files = WriteResultFiles(folder);
  const QString empty = folder.WriteFile("empty.inf", "");
  const QString absurd = folder.WriteFile(
      "absurd.inf", ReadFileBytes(files[1]).replace("CIE_Lab_13=50.0000", "CIE_Lab_13=1e200"));
  const struct {
    QStringList files;
    QString line;
  } cases[] = {
      {{files[0]}, "at least two result files are needed for the statistics (1 given)"},
      {{files[0], empty}, empty + ": no value CIE_Lab_1 in section Color Info"},
      {{files[0], absurd}, absurd + ": CIE_Lab_13 field 0 is 1e+200, not an L* from 0 to 100"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunTool(QStringList{"inf-stats"} + c.files);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.line + '\n');
    EXPECT_TRUE(run.err.contains(c.line)) << run.err.toStdString();
  }
  // A result file that does not exist is bad usage (2), not a refused statistic (1).
  EXPECT_EQ(RunTool({"inf-stats", files[0], folder.Path("none.inf")}).status, 2);
}

// A file without one SNR key: the spread and the statistics of the keys
// before it are printed and written, then a line names the file and the
// key, and the run fails.
TEST(CliResultFilesTest, InfStatsStopsAtTheFirstMissingKeyAfterTheKeysBeforeIt) {
  TempFolder folder;
  QStringList files = WriteResultFiles(folder);
  // The second file has key 5 renamed, so key 5 is missing from it while keys 1 to 4 stay intact.
  files[1] = folder.WriteFile("short.inf", ReadFileBytes(files[1]).replace("SNR_R-G-B-L_5=", "SNR_X_5="));
  const QString out = folder.Path("analysis.inf");
  const CliRun run = RunTool(QStringList{"inf-stats", "--out", out} + files);
  EXPECT_EQ(run.status, 1);
  const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  const QString reason = files[1] + ": no value SNR_R-G-B-L_5 in section Color Info";
  EXPECT_EQ(lines.last(), reason);
  // All files share one Lab per patch, so the averaged colour difference is 0.
  EXPECT_TRUE(lines.contains("Delta_E00_avg: 0.0000"));
  EXPECT_TRUE(lines.contains("SNR_R-G-B-L_4_Variance=4.0000 , 4.0000 , 4.0000 , 4.0000 , "));
  EXPECT_FALSE(lines.join('\n').contains("SNR_R-G-B-L_5_"));
  EXPECT_TRUE(run.err.contains(reason)) << run.err.toStdString();
  const IniFile analysis(out);
  EXPECT_EQ(analysis.ReadString("Color Info", "SNR_R-G-B-L_4_Mean", ""), "42,43,44,45,");
  EXPECT_EQ(analysis.ReadString("Color Info", "SNR_R-G-B-L_5_Mean", "none"), "none");
  // The analysis file gets what was computed before the stop: key 4's mean and the color_24
  // section, but nothing for key 5.
  EXPECT_EQ(analysis.ReadString("color_24", "Delta_E00_avg", ""), "0.0000");
}

TEST(CliResultFilesTest, JobPrintsItsLinesAndWritesThePictureAsShown) {
  TempFolder folder;
  const QString dut = folder.Path("dut.png");
  const QString reference = folder.Path("ref.png");
  PixelBuffer white = NewPixelBuffer(400, 300);
  white.fill(Qt::white);
  WritePixelBuffer(dut, white, 95);
  PixelBuffer blue = NewPixelBuffer(400, 300);
  blue.fill(QColor(0, 0, 255));
  WritePixelBuffer(reference, blue, 95);
  // One item at (200, 150), 100 x 40. Its coordinates appear as the "x: 200 y: 150" line.
  const QString items = folder.WriteFile("items.ini", "[Coordinate]\nItem_1_X=200\nItem_1_Y=150\nItem_1_W=100\nItem_1_H=40\n");
  const QString job = folder.WriteFile("job.ini", ("[information]\ndut_img=" + dut + "\nreference_img=" + reference +
                                                   "\nreference_ini=" + items + "\n[result]\n").toUtf8());
  const QString out = folder.Path("shown.png");
  const CliRun run = RunTool({"job", job, out});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  // The [result] section is empty, so icon_1 is missing. The tool warns, writes -1.000, and
  // reports the position -1, -1.
  EXPECT_EQ(run.out, "ini process start\nx: 200 y: 150\nwarning: icon_1 is missing in section result of " + job +
                         "; -1.000 is written\nx:  -1 y:  -1\n");
  const PixelBuffer shown = ReadPixelBuffer(out);
  // The written picture shows the blue reference, not the white DUT.
  EXPECT_EQ(shown.pixelColor(5, 5), QColor(0, 0, 255));
  // The text's white box lets the reference through: only the letters show.
  int letters = 0;
  // Inside the box around the item only letter pixels differ from blue. The white box behind the
  // text does not cover the reference, as the blue corner pixel (175, 130) shows.
  for (int y = 130; y < 170; ++y)
    for (int x = 175; x < 300; ++x) letters += shown.pixelColor(x, y) != QColor(0, 0, 255);
  EXPECT_GT(letters, 20);
  EXPECT_EQ(shown.pixelColor(175, 130), QColor(0, 0, 255));

  // A job whose DUT image is missing fails with status 1 and that one line.
  const QString missing = folder.WriteFile("missing.ini", "[information]\ndut_img=/nonexistent.png\n[result]\n");
  const CliRun failed = RunTool({"job", missing});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "DUT image file not exist\n");
}

}  // namespace
