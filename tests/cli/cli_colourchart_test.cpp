#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "base/file_access.h"
#include "base/ini_file.h"
#include "cli_test_support.h"
#include "colourchart/chart_reference.h"
#include "colourchart/default_settings.h"
#include "imaging/image_file.h"
#include "test_support.h"

namespace {

// A 1300 x 900 grey picture with the shipped reference chart painted at
// 1200 x 800 from (50, 50).
class CliChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = folder.Path("settings.ini");
    AddMissingChartSections(settings);
    PixelBuffer chart = NewPixelBuffer(1200, 800);
    StringListLog log;
    ASSERT_TRUE(DrawRefChart(chart, settings, kColorChecker0, log));
    PixelBuffer picture = NewPixelBuffer(1300, 900);
    picture.fill(QColor(205, 205, 205));
    for (int y = 0; y < 800; ++y) std::copy_n(Row(chart, y), 1200, Row(picture, y + 50) + 50);
    image = folder.Path("cam0.png");
    WritePixelBuffer(image, picture, 95);
  }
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
    QFile::remove(image + ".inf");
    const CliRun run = Run(c.options + QStringList{"colorchecker", image});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n');
    EXPECT_EQ(lines.mid(0, c.firstLines.size()), c.firstLines);
    EXPECT_TRUE(lines.contains("color_RGB_1 = 115.00,  82.00,  68.00,   90.00 "));
    EXPECT_TRUE(lines.contains("ref_RGB_1=     115,    82,     68"));
    EXPECT_TRUE(lines.contains("ref_Lab_1 =  37.99, 13.56, 14.06"));
    EXPECT_TRUE(lines.contains("color_RGB_24 =  52.00,  52.00,  52.00,   52.00 "));
    EXPECT_EQ(lines.filter("Delat_E00_").size(), 24);
    EXPECT_TRUE(lines.at(lines.size() - 3).startsWith("delta_E00_avg = "));
    const IniFile result(image + ".inf");
    EXPECT_EQ(result.ReadSections(), (QStringList{"ref CIE_L-a-b", "ref Color R G B Gray", "Obj R G B Gray",
                                                  "Obj L-a-b", "Delta E00", "Delta C00", "Color Info"}));
    EXPECT_EQ(result.ReadSection("Color Info").size(), 72);
  }
}

TEST_F(CliChartTest, NoSaveWritesNothingAndJsonCarriesTheFigures) {
  const CliRun run = Run({"--json", "--crop", "50,50,1200,800", "colorchecker", "--no-save", image});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_FALSE(QFile::exists(image + ".inf"));
  const auto record = nlohmann::json::parse(run.out.toStdString());
  EXPECT_EQ(record["lines"][0], "color X =6");
  const auto& values = record["values"];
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
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const CliRun blocked = Run({"--crop", "50,50,1200,800", "colorchecker", image});
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(blocked.status, 1);
  QStringList lines = blocked.out.split('\n', Qt::SkipEmptyParts);
  EXPECT_TRUE(lines.last().startsWith("delta_C00_avg = ")) << lines.last().toStdString();
  EXPECT_TRUE(blocked.err.contains("Cannot write the file")) << blocked.err.toStdString();
  EXPECT_EQ(ReadFileBytes(image + ".inf"), old);

  // A grid the measurement cannot number.
  const QString wide = folder.WriteFile("wide.ini", "[color checker0]\ncolor X=8\n");
  const CliRun refused = RunTool({"--settings", wide, "colorchecker", "--no-save", image});
  EXPECT_EQ(refused.status, 1);
  lines = refused.out.split('\n', Qt::SkipEmptyParts);
  EXPECT_EQ(lines.first(), "color X =8");
  EXPECT_EQ(lines.size(), 6);
  EXPECT_TRUE(lines.last().contains("cannot be measured"));
}

// Special files are never read, written or replaced: they are named for
// what they are (a FIFO would block a reader for ever).
TEST_F(CliChartTest, UnreadableInputIsBadUsage) {
  const QString fifo = folder.Path("pipe.png");
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  // An image whose result file name is taken by a folder.
  const QString folderImage = folder.Path("shot.png");
  ASSERT_TRUE(QFile::copy(image, folderImage));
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
  ASSERT_TRUE(QFile::copy(SNIPVIEW_CLI_PATH, tool));
  PixelBuffer picture = NewPixelBuffer(120, 80);
  picture.fill(QColor(115, 82, 68));
  const QString image = folder.Path("patch.png");
  WritePixelBuffer(image, picture, 95);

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
                                                           "color checker2", "X_rate_Color_Lab_Standard"}));
  EXPECT_TRUE(lines.contains("ref_RGB_1=     115,    82,     68"));
  EXPECT_TRUE(lines.contains("ref_Lab_24 =  20.46, -0.08, -0.97"));

  // A user's own reference is kept.
  IniFile(settings).WriteString("color checker0", "1_R", "116");
  EXPECT_TRUE(run().contains("ref_RGB_1=     116,    82,     68"));
}

}  // namespace
