/*
 * Runs the chromatic-aberration, sfr-box-center, iden-mark and peak-edges commands of snipview-cli
 * in process. Their lines and JSON figures are compared with direct calls to the same library
 * functions on the same picture. SetUp builds a grey picture holding a colour-fringed slanted edge
 * and a black and white checkerboard. Printed splits standard output into lines and checks that it
 * ended with a newline. The tests also pin the exit statuses: 0 on success, 1 when a measurement
 * finds nothing, and 2 for refused options.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <nlohmann/json.hpp>

#include "cli_test_support.h"
#include "imaging/buffer_ops.h"
#include "sharpness/chromatic_aberration.h"
#include "sharpness/target_location.h"

namespace {

// A 300 x 200 grey picture with a colour-fringed slanted edge in the square
// at (150, 60) (red 0.6 pixel right of green, blue 0.4 left) and a
// checkerboard of 5-pixel cells over (20, 20, 60, 60), saved as a PNG file.
class TargetCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = NewPixelBuffer(300, 200);
    image_.fill(QColor(120, 120, 120));
    SlantedEdgeShape shape;
    shape.tiltDegrees = 5;
    // The edge is built from offsets 0.6, 0 and -0.4 and copied into the 100 x 100 square at (150,
    // 60).
    const PixelBuffer edge = FringedEdge(shape, 0.6, 0, -0.4);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) Row(image_, 60 + y)[150 + x] = Row(edge, y)[x];
    for (int y = 20; y < 80; ++y)
      for (int x = 20; x < 80; ++x) {
        // Each pixel's cell is (x / 5, y / 5), and cells with an even sum are black. So (20, 20)
        // in cell (4, 4) is black, and (25, 20) in cell (5, 4) is white.
        const uint8_t v = ((x / 5 + y / 5) % 2) ? 255 : 0;
        Row(image_, y)[x] = RGBTriple{v, v, v};
      }
    imagePath_ = folder_.Path("chart.png");
    WritePixelBuffer(imagePath_, image_, 95);
  }
  QStringList Printed(const CliRun& run) {
    QStringList lines = run.out.split('\n');
    // A run whose output lacks a final newline fails here.
    EXPECT_EQ(lines.takeLast(), "");
    return lines;
  }
  TempFolder folder_;
  PixelBuffer image_;
  QString imagePath_;
};

TEST_F(TargetCliTest, ChromaticAberrationPrintsTheShiftsOfTheWindowCommand) {
  const CliRun run = RunTool({"chromatic-aberration", "--crop", "150,60,100,100", imagePath_});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  PixelBuffer region = CropBuffer(image_, 150, 60, 250, 160);
  StringListLog log;
  const ChromaticAberration ca = RunChromaticAberration(region, log);
  ASSERT_EQ(Printed(run).size(), 1);
  // Both lines are cut at " (t:" so that the timing after it may differ.
  EXPECT_EQ(Printed(run)[0].section(" (t:", 0, 0), log.Lines()[0].section(" (t:", 0, 0));

  const CliRun json = RunTool({"--json", "chromatic-aberration", "--crop", "150,60,100,100", imagePath_});
  const auto record = nlohmann::json::parse(json.out.toStdString());
  EXPECT_NEAR(record["values"]["shift_r"].get<double>(), *ca.shiftR, 1e-12);
  // 0.299 * 0.6 - 0.114 * 0.4 + 0.4 comes to about 0.534, and the measured blue shift must lie
  // within 0.1 of it.
  EXPECT_NEAR(record["values"]["shift_b"].get<double>(), 0.299 * 0.6 - 0.114 * 0.4 + 0.4, 0.1);
}

// --bitmaps writes the window's four bitmaps into an existing folder; a
// folder that is not there is bad usage.
TEST_F(TargetCliTest, ChromaticAberrationWritesTheBitmapsOnlyWhenAskedTo) {
  TempFolder out;
  ASSERT_EQ(RunTool({"chromatic-aberration", "--bitmaps", out.Path("."), "--crop", "150,60,100,100", imagePath_}).status,
            0);
  // entryList sorts by name, so the four bitmaps must appear in exactly this order.
  EXPECT_EQ(QDir(out.Path(".")).entryList({"*.bmp"}, QDir::Files, QDir::Name),
            (QStringList{"B.bmp", "G.bmp", "R.bmp", "old.bmp"}));
  const CliRun missing =
      RunTool({"chromatic-aberration", "--bitmaps", out.Path("none"), "--crop", "150,60,100,100", imagePath_});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(missing.err.contains("--bitmaps needs an existing folder")) << missing.err.toStdString();
}

TEST_F(TargetCliTest, ChromaticAberrationFailureHasNoFigures) {
  // The crop covers x 100..139 and y 100..139, flat grey between the checkerboard and the edge
  // square.
  const CliRun run = RunTool({"--json", "chromatic-aberration", "--crop", "100,100,40,40", imagePath_});
  EXPECT_EQ(run.status, 1);
  const auto record = nlohmann::json::parse(run.out.toStdString());
  // The JSON lines hold the reason and a closing line. The text run puts the same reason on
  // standard error.
  EXPECT_EQ(record["lines"], nlohmann::json({"not a valid MTF pattern", "Chromatic aberration not measured"}));
  for (const char* key : {"shift_r", "shift_g", "shift_b"}) EXPECT_TRUE(record["values"][key].is_null()) << key;
  EXPECT_EQ(RunTool({"chromatic-aberration", "--crop", "100,100,40,40", imagePath_}).err,
            "snipview-cli: chromatic-aberration failed: not a valid MTF pattern\n");
}

TEST_F(TargetCliTest, SfrBoxCenterAndIdenMarkPrintTheWindowLines) {
  const CliRun box = RunTool({"sfr-box-center", "--crop", "0,0,150,150", imagePath_});
  ASSERT_EQ(box.status, 0) << box.err.toStdString();
  StringListLog boxLog;
  const SfrBoxCenter centre = FindSfrBoxCenter(image_, 20, 0, 0, 150, 150, boxLog);
  EXPECT_EQ(Printed(box), boxLog.Lines());
  // The found centre must fall inside the 60 x 60 checkerboard square at (20, 20).
  EXPECT_TRUE(QRect(20, 20, 60, 60).contains(centre.result));

  const CliRun mark = RunTool({"--json", "iden-mark", "--crop", "5,5,60,60", imagePath_});
  ASSERT_EQ(mark.status, 0) << mark.err.toStdString();
  StringListLog markLog;
  const QuietWindow found = SearchIdenMark(image_, QRect(5, 5, 60, 60), markLog);
  const auto record = nlohmann::json::parse(mark.out.toStdString());
  const auto& lines = record["lines"];
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], markLog.Lines()[2].toStdString());
  // The last line offers the found window as a --crop argument of the same 60 x 60 size, and
  // values.crop holds the same four numbers.
  EXPECT_EQ(lines[3], QString("--crop %1,%2,60,60").arg(found.corner.x()).arg(found.corner.y()).toStdString());
  EXPECT_EQ(record["values"]["crop"], nlohmann::json({found.corner.x(), found.corner.y(), 60, 60}));
}

// Crops of 1 x 1 and 2 x 2 have an edge map too small to search; the
// identify-mark search refuses a 1 x 1 window and keeps a 2 x 2 one where it
// is (its step is below 2 at once).
TEST_F(TargetCliTest, TinyCrops) {
  struct Case {
    const char* crop;
    int idenMarkStatus;
  };
  for (const Case& c : {Case{"10,10,1,1", 1}, Case{"10,10,2,2", 0}}) {
    SCOPED_TRACE(c.crop);
    const CliRun run = RunTool({"sfr-box-center", "--crop", c.crop, imagePath_});
    // Both tiny crops fail sfr-box-center with exit 1 and the same message.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "snipview-cli: sfr-box-center failed: Array too small for SNR analysis\n");
    EXPECT_EQ(RunTool({"iden-mark", "--crop", c.crop, imagePath_}).status, c.idenMarkStatus);
  }
  // The 2 x 2 window is echoed back where it was given.
  EXPECT_EQ(Printed(RunTool({"iden-mark", "--crop", "10,10,2,2", imagePath_})).last(), "--crop 10,10,2,2");
}

TEST_F(TargetCliTest, PeakEdgesThresholds) {
  const CliRun run = RunTool({"--json", "peak-edges", imagePath_});
  ASSERT_EQ(run.status, 0);
  // The JSON run passes no --threshold, and its figures must equal a direct call with 20 for each
  // channel.
  const PeakEdges peaks = FindPeakEdges(image_, 20, 20, 20, nullptr);
  const auto record = nlohmann::json::parse(run.out.toStdString());
  EXPECT_EQ(record["values"]["peak_count"], peaks.count);
  EXPECT_DOUBLE_EQ(record["values"]["centroid"][0].get<double>(), peaks.centroid->x());

  // A threshold of 255 on every channel finds no step and exits 1, with the message as the last
  // line. 0,0,0 succeeds.
  const CliRun none = RunTool({"peak-edges", "--threshold", "255,255,255", imagePath_});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(Printed(none).last(), "No step exceeded the thresholds R:255 G:255 B:255");

  EXPECT_EQ(RunTool({"peak-edges", "--threshold", "0,0,0", imagePath_}).status, 0);
  // The cases are: two values, 256, a negative value, and letters.
  for (const char* bad : {"20,20", "256,0,0", "-1,0,0", "a,b,c"})
    EXPECT_EQ(RunTool({"peak-edges", "--threshold", bad, imagePath_}).status, 2) << bad;
}

}  // namespace
