/*
 * Runs the command-line tool through RunTool on small PNG images that the fixture writes into a
 * temporary folder, then checks the exit status, the printed text or JSON, and any image written.
 * The tests treat status 0 as success, 1 as a failure while running and 2 as a usage error. Grey
 * builds a uniform image and Fill paints a rectangle into it; Write saves the result and returns a
 * path that can be passed as an argument.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <nlohmann/json.hpp>

#include "cli_test_support.h"
#include "imaging/image_file.h"
#include "regions/blemish.h"
#include "test_support.h"

namespace {

// PNG pictures for the mask, blemish and centre-weight commands.
class CliBlemishTest : public ::testing::Test {
 protected:
  // Saves the image into folder_ and returns its full path, so each test only chooses a file name.
  QString Write(const QString& name, const PixelBuffer& image) {
    const QString path = folder_.Path(name);
    WritePixelBuffer(path, image, 95);
    return path;
  }
  // Every pixel gets the same grey level in all three channels, so value is taken in QColor's 0 to
  // 255 range.
  static PixelBuffer Grey(int width, int height, int value) {
    PixelBuffer image = NewPixelBuffer(width, height);
    image.fill(QColor(value, value, value));
    return image;
  }
  // Paints a w by h rectangle whose top-left corner is (x0, y0); rows are indexed directly, so the
  // rectangle must lie inside the image.
  static void Fill(PixelBuffer& image, int x0, int y0, int w, int h, PackedColor c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Row(image, y)[x] = UnpackTriple(c);
  }
  // Shared by all helpers; Path("") names the folder itself, which later tests list or pass as a
  // bad output.
  TempFolder folder_;
};

TEST_F(CliBlemishTest, ConvolveRunsTheMenuMaskAndWritesTheResult) {
  PixelBuffer step = Grey(8, 3, 100);
  // Columns 4 to 7 become 200, so the step edge lies between x=3 (100) and x=4 (200) on every row.
  Fill(step, 4, 0, 4, 3, PackColor(200, 200, 200));
  const QString in = Write("step.png", step), out = folder_.Path("out.png");
  // With --json the tool prints one JSON record holding "values" and the text "lines" instead of
  // plain text.
  const CliRun run = RunTool({"--json", "convolve", "--mask", "sharpen-1.4", "--passes", "2", in, out});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const auto json = nlohmann::json::parse(run.out.toStdString());
  EXPECT_EQ(json["values"]["passes"], 2);
  EXPECT_EQ(json["lines"].size(), 1u);
  // A sharpening mask pushes the dark side of the edge below 100 and the bright side above 200.
  const PixelBuffer result = ReadPixelBuffer(out);
  EXPECT_LT(Row(result, 1)[3].red, 90);  // a second pass overshoots further
  EXPECT_GT(Row(result, 1)[4].red, 210);
  // An unknown mask name, zero passes and a folder given as output file are each usage errors
  // (status 2).
  for (const QStringList& bad : {QStringList{"convolve", "--mask", "blur", in, out},
                                 QStringList{"convolve", "--mask", "edge-xy", "--passes", "0", in, out},
                                 QStringList{"convolve", "--mask", "edge-xy", in, folder_.Path("")}})
    EXPECT_EQ(RunTool(bad).status, 2) << bad.join(' ').toStdString();
}

TEST_F(CliBlemishTest, SymmetryPrintsTheScanLinesAndWritesTheDifference) {
  // A uniform 200 x 41 image is mirror-symmetric, so the scan should find no difference.
  const QString in = Write("even.png", Grey(200, 41, 128)), out = folder_.Path("diff.png");
  const CliRun run = RunTool({"blemish", "symmetry", "--band", "0:0", in, out});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const QStringList lines = run.out.split('\n');
  // Point cnt is every pixel of the image: 200 x 41 = 8200.
  EXPECT_EQ(lines.mid(0, 3),
            (QStringList{"off-centering: 0.50 %", "finished delta c avg= 0", "Point cnt = 8200"}));
  // The fourth line carries a measured time, so only its prefix is checked.
  EXPECT_TRUE(lines[3].startsWith("expand_Grayscale proc time:"));
  // With no difference anywhere, the written image is all black at the input's size.
  EXPECT_TRUE(ReadPixelBuffer(out) == Grey(200, 41, 0));
}

// An empty OUT is a name that cannot be written, for every writer alike.
TEST_F(CliBlemishTest, AnEmptyOutputNameFailsAsForEveryWriter) {
  const QString in = Write("even.png", Grey(200, 41, 128));
  for (const QStringList& arguments : {QStringList{"blemish", "symmetry", "--band", "0:0", in, ""},
                                       QStringList{"blemish", "bandpass", "40:60", in, ""},
                                       QStringList{"blemish", "blockstep", "6", in, ""},
                                       QStringList{"convolve", "--mask", "sharpen-1.4", in, ""}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const CliRun run = RunTool(arguments);
    // A missing file name is a run-time failure (1), not a usage error (2), for all four commands.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("Cannot write image \"\": no file name given")) << run.err.toStdString();
  }
  // Listing hidden entries too shows that no command created any file beside the input.
  EXPECT_EQ(QDir(folder_.Path("")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"even.png"});
}

TEST_F(CliBlemishTest, ATooSmallImageFailsTheSymmetryScan) {
  const CliRun run = RunTool({"blemish", "symmetry", Write("one.png", Grey(1, 1, 9)), folder_.Path("x.png")});
  EXPECT_EQ(run.status, 1);
  // The message goes to standard output and no output file is created.
  EXPECT_EQ(run.out, "Image too small for the symmetry scan: 1 x 1\n");
  EXPECT_FALSE(QFile::exists(folder_.Path("x.png")));
}

TEST_F(CliBlemishTest, BandPassCountsTheBandAndMarksTheImage) {
  // Pixel x of each of the two rows has grey level x, so every level from 0 to 255 appears twice.
  PixelBuffer ramp = NewPixelBuffer(256, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 256; ++x) Row(ramp, y)[x] = UnpackTriple(PackColor(x, x, x));
  const QString in = Write("ramp.png", ramp), out = folder_.Path("marks.png");
  const CliRun run = RunTool({"blemish", "bandpass", "40:60", in, out});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  // The band 40:60 is inclusive: 21 levels x 2 rows = 42 points.
  EXPECT_EQ(run.out, "Point cnt = 42\n");
  const PixelBuffer marked = ReadPixelBuffer(out);
  // Level 50 lies in the band and is painted red; level 61 lies outside and keeps its grey.
  EXPECT_EQ(PackTriple(Row(marked, 0)[50]), clRed);
  EXPECT_EQ(PackTriple(Row(marked, 0)[61]), PackColor(61, 61, 61));
  // A reversed band, a single bound and an upper bound of 256 are all usage errors.
  for (const char* band : {"60:40", "40", "0:256"})
    EXPECT_EQ(RunTool({"blemish", "bandpass", band, in}).status, 2) << band;
  EXPECT_EQ(RunTool({"blemish", "sideways", in}).status, 2);
}

TEST_F(CliBlemishTest, BlockStepPrintsItsLinesAndMarks) {
  PixelBuffer image = Grey(100, 12, 100);
  // The right half is 7 levels brighter than the left, a step above the threshold 6 passed below.
  Fill(image, 50, 0, 50, 12, PackColor(107, 107, 107));
  // One black and one white pixel in the bottom-left corner give the minimum 0 and maximum 255
  // shown in the first line.
  Fill(image, 0, 11, 1, 1, clBlack);
  Fill(image, 1, 11, 1, 1, clWhite);
  const CliRun run = RunTool({"--json", "blemish", "blockstep", "6", Write("step.png", image)});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const auto json = nlohmann::json::parse(run.out.toStdString());
  EXPECT_EQ(json["values"]["count"], 2);
  EXPECT_EQ(json["values"]["marks"][0], nlohmann::json::array({48, 0}));
  EXPECT_EQ(json["lines"][0].get<std::string>().substr(0, 19), "min:   0 ~ max: 255");
}

TEST_F(CliBlemishTest, CenterWeightPrintsPositionAreaAndOffset) {
  PixelBuffer image = Grey(200, 100, 0);
  // The white square spans x 130..149 and y 40..59: its centre is (139.5, 49.5), printed as 140
  // and 50, and 400 of 20000 pixels gives the rate 0.020.
  Fill(image, 130, 40, 20, 20, clWhite);
  const QString in = Write("disc.png", image);
  const CliRun run = RunTool({"center-weight", "--threshold", "255,255,255", in});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  // The second block reports the position again relative to the image, and r matches a disc of
  // area 400: sqrt(400 / pi) is about 11.28.
  EXPECT_EQ(run.out,
            "Width: 200 Height: 100\nx: 140 y:  50\nvalid_count: 400 ,area rate: 0.020\n"
            "Width: 200 Height: 100\nx:  39 y:  -1\nvalid_count: 400 ,area rate: 0.020\nr=  11.3 \n");
  // An all-black image is expected to fail, with ok false and no position in the JSON values.
  const CliRun none = RunTool({"--json", "center-weight", Write("black.png", Grey(2, 2, 0))});
  EXPECT_EQ(none.status, 1);
  const auto json = nlohmann::json::parse(none.out.toStdString());
  EXPECT_EQ(json["ok"], false);
  EXPECT_FALSE(json["values"].contains("x"));
  // A threshold needs three components, so two is a usage error.
  EXPECT_EQ(RunTool({"center-weight", "--threshold", "1,2", in}).status, 2);
}

}  // namespace
