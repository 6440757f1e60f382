/*
 * Checks snipview-cli's draw and fisheye-center commands. Each drawing is read back to check its
 * size and one pixel the pattern paints, and the printed lines are compared with the log of the
 * same in-process drawing or centre search. Refusals must exit with 1 and usage errors with 2,
 * with no file written. The fisheye tests build a dots chart, compare text and JSON output, and
 * cover a chart with no marks.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "cli_test_support.h"
#include "geometry/fisheye_centre.h"
#include "geometry/fisheye_chart.h"
#include "geometry/test_patterns.h"
#include "imaging/image_file.h"
#include "test_support.h"

namespace {

// Reads one pixel as a PackedColor, so it can be compared with named colours such as clRed.
PackedColor At(const PixelBuffer& buffer, int x, int y) { return PackTriple(Row(buffer, y)[x]); }

TEST(CliDraw, WritesEachPattern) {
  TempFolder folder;
  const struct {
    QStringList arguments;
    QSize size;
    QPoint pixel;  // a pixel the pattern paints
    PackedColor colour;
    int lines;
  } cases[] = {
      {{"grid", "4x3", "--pen", "1"}, {1920, 1080}, {239, 100}, clRed, 0},
      {{"grid", "4x3", "--avg", "--size", "640x480"}, {640, 480}, {159, 100}, clRed, 0},
      {{"iden1"}, {1920, 1080}, {430, 330}, clBlack, -1},
      {{"iden2", "--center", "900,500"}, {1920, 1080}, {900, 540}, clBlack, -1},
      {{"star", "--size", "400x300"}, {400, 300}, {200, 250}, clBlack, 0},
      {{"slanted"}, {1920, 1080}, {2, 500}, clWhite, 0},
      {{"slanted", "--points", "[(100,100),(100,300),(1800,400),(1800,500)]", "--size", "1280x720"}, {1280, 720}, {2, 500},
       clWhite, 0},
      {{"grid", "4x3", "--size", "1x1"}, {1, 1}, {0, 0}, clRed, 0},
      {{"star", "--size", "16384x4"}, {16384, 4}, {100, 2}, clWhite, 0},
  };
  // Gives each case its own output file, pattern0.png, pattern1.png and so on.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const QString out = folder.Path(QString("pattern%1.png").arg(n++));
    const CliRun run = RunTool(QStringList{"draw"} + c.arguments + QStringList{out});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const PixelBuffer picture = ReadPixelBuffer(out);
    EXPECT_EQ(picture.size(), c.size);
    EXPECT_EQ(At(picture, c.pixel.x(), c.pixel.y()), c.colour);
    if (c.arguments[0] == "slanted") {
      int black = 0;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) black += At(picture, x, y) == clBlack;
      // A slanted chart must be more than a tenth black: at 1920x1080 that means over 207360 black
      // pixels.
      EXPECT_GT(black, picture.width() * picture.height() / 10);
    }
    const int lines = static_cast<int>(run.out.count('\n'));
    // A line count of -1 marks the identification patterns. Their output is checked by its opening
    // lines instead of by count.
    if (c.lines >= 0)
      EXPECT_EQ(lines, c.lines);
    else
      EXPECT_TRUE(run.out.startsWith("arc drawing\ninner: 1\n")) << run.out.left(80).toStdString();
  }
}

// The identification patterns print the window's lines.
TEST(CliDraw, IdentificationLinesAreTheWindowsLines) {
  TempFolder folder;
  const CliRun run = RunTool({"draw", "iden1", folder.Path("i.png")});
  PixelBuffer picture = NewPixelBuffer(1920, 1080);
  StringListLog log;
  // Without --center, iden1 must draw around kIdentification1Centre, since the outputs are
  // compared at that centre.
  DrawIdentificationPattern1(picture, log, kIdentification1Centre);
  EXPECT_EQ(run.out, log.Lines().join('\n') + '\n');
}

TEST(CliDraw, RefusalsAndBadUsage) {
  TempFolder folder;
  const QString out = folder.Path("never.png");
  // A vertical side: the window's refusal line, nothing written.
  const CliRun vertical = RunTool({"draw", "slanted", "--points", "[(100,100),(100,300),(100,400),(1800,500)]", out});
  EXPECT_EQ(vertical.status, 1);
  EXPECT_EQ(vertical.out, "Quadrilateral_polygon: a side is vertical (points of equal x), nothing drawn\n");
  // Lines less than a pixel apart at the right edge.
  const CliRun thin =
      RunTool({"draw", "slanted", "--points", "[(0,100),(0,300),(1000,400),(1000,400)]", "--size", "1000x600", out});
  EXPECT_EQ(thin.status, 1);
  EXPECT_FALSE(QFileInfo::exists(out));
  // Each of these is a usage error. They are: width 16385 (16384 is drawn above), zero columns, no
  // grid size, an unknown pattern, --on used with the output path, two points, and a one-number
  // centre.
  for (const QStringList& arguments :
       {QStringList{"draw", "grid", "4x3", "--size", "16385x10", out}, QStringList{"draw", "grid", "0x3", out},
        QStringList{"draw", "grid", out}, QStringList{"draw", "spiral", out},
        QStringList{"draw", "star", "--size", "10x10", "--on", out, out},
        QStringList{"draw", "slanted", "--points", "[(1,2),(3,4)]", out}, QStringList{"draw", "iden1", "--center", "7", out}}) {
    const CliRun run = RunTool(arguments);
    EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
    EXPECT_FALSE(run.err.isEmpty());
  }
  EXPECT_FALSE(QFileInfo::exists(out));
}

TEST(CliFishEyeCenter, PrintsTheSearchLines) {
  TempFolder folder;
  const QString image = folder.Path("fisheye.png");
  const PixelBuffer chart = DotsChart({1920, 1080}, ThreeDots({1010, 600}, 400, 300));
  WritePixelBuffer(image, chart, 100);
  // Both search parameter sets are run in process and through the tool, each with the matching
  // command line.
  for (const bool variantA : {false, true}) {
    StringListLog log;
    FindFishEyeCentre(chart, variantA ? FishEyeVariantAParameters() : FishEyeSearchParameters(), log);
    const QStringList arguments =
        variantA ? QStringList{"fisheye-center", "--variant", "a", image} : QStringList{"fisheye-center", image};
    const CliRun run = RunTool(arguments);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // All lines but the elapsed time, which differs from run to run.
    const QStringList lines = run.out.split('\n');
    // The output's trailing newline adds one empty element. Only the first 11 lines are compared
    // because later output includes the elapsed time.
    ASSERT_EQ(lines.size(), log.Lines().size() + 1);
    EXPECT_EQ(lines.mid(0, 11), log.Lines().mid(0, 11));
    EXPECT_EQ(lines[9], "center[ x:1010 y:600 ], r:500.00");
    EXPECT_EQ(lines[10], "delta[ x: 50 y: 60 ] ");
  }
  const CliRun json = RunTool({"--json", "fisheye-center", image});
  const auto values = nlohmann::json::parse(json.out.toStdString())["values"];
  EXPECT_EQ(values["center"], nlohmann::json::array({1010, 600}));
  EXPECT_EQ(values["delta"], nlohmann::json::array({50, 60}));
  EXPECT_DOUBLE_EQ(values["radius"].get<double>(), 500.0);
  EXPECT_EQ(values["marks"].size(), 3u);
}

TEST(CliFishEyeCenter, FailsWithoutMarks) {
  TempFolder folder;
  const QString image = folder.Path("black.png");
  // A portrait chart with no dots: no centre is found, so the status is 1 and the JSON centre and
  // radius are null. An unknown --variant is a usage error.
  WritePixelBuffer(image, DotsChart({1080, 1920}, {}), 100);
  const CliRun run = RunTool({"fisheye-center", image});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "cant't find center\n");
  const CliRun json = RunTool({"--json", "fisheye-center", image});
  const auto values = nlohmann::json::parse(json.out.toStdString())["values"];
  EXPECT_TRUE(values["center"].is_null());
  EXPECT_TRUE(values["radius"].is_null());
  EXPECT_EQ(RunTool({"fisheye-center", "--variant", "b", image}).status, 2);
}

}  // namespace
