/*
 * Runs the polygons command of snipview-cli in process through RunTool and checks its text lines,
 * its JSON record and the files it writes under --out. The input is a 20 x 12 black PNG with two
 * white 2 x 2 blocks, written once per test in SetUp. Args puts the shared options first, then any
 * extras, then the image path. Printed output is compared after WithoutTime masks the elapsed
 * time. Written files are compared byte for byte with the fixture files.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "cli_test_support.h"
#include "imaging/image_file.h"
#include "test_support.h"

namespace {

// Returns an empty array when the file cannot be opened, so a missing output file compares unequal
// to a fixture that has content.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The two 2 x 2 white blocks of the result-file fixture.
class CliPolygonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PixelBuffer image = NewPixelBuffer(20, 12);
    image.fill(Qt::black);
    // Each corner is the top-left of a 2 x 2 block, so the blocks cover x 5..6, y 6..7 and x
    // 13..14, y 4..5. The printed cent figures [5,6] and [13,4] match these corners.
    for (const QPoint corner : {QPoint(5, 6), QPoint(13, 4)})
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) Row(image, corner.y() + y)[corner.x() + x] = {255, 255, 255};
    path_ = folder_.Path("blocks.png");
    WritePixelBuffer(path_, image, 95);
  }
  QStringList Args(const QStringList& extra) {
    // A range of 255 at both ends of every channel keeps only the white block pixels.
    return QStringList{"polygons", "--range", "255,255,255,255,255,255", "--distance", "2", "--shift", "0",
                       "--area", "3"} + extra + QStringList{path_};
  }
  TempFolder folder_;
  QString path_;
};

// Removes the elapsed time, the one figure that changes from run to run.
QString WithoutTime(QString out) {
  // Only the digits before mS are masked, so every other character of the output still has to
  // match exactly.
  return out.replace(QRegularExpression("testing time:\\d+mS"), "testing time:<t>mS");
}

}  // namespace

TEST_F(CliPolygonsTest, PrintsTheLinesAndWritesTheFixtureFiles) {
  const CliRun run = RunTool(Args({"--save-inf", "--out", folder_.Path("out")}));
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_EQ(WithoutTime(run.out),
            "[Group:0, num of point:12] \n#:0, cent:[5,6] weight:26, Area:4 avg_RGB[255,255,255]\n"
            "[Group:1, num of point:16] \n#:1, cent:[13,4] weight:56, Area:4 avg_RGB[255,255,255]\n"
            "testing time:<t>mS\n");
  const QString fixtures = SNIPVIEW_REGIONS_FIXTURES;
  EXPECT_EQ(ReadAll(folder_.Path("out/snipview.inf")), ReadAll(fixtures + "/two_blocks.inf"));
  EXPECT_EQ(ReadAll(folder_.Path("out/snipview.json")), ReadAll(fixtures + "/two_blocks.json"));
  // Without --save-images no picture is written, even though the .inf and .json files are.
  EXPECT_FALSE(QFile::exists(folder_.Path("out/snipview_0.jpg")));
}

TEST_F(CliPolygonsTest, JsonHoldsThePolygonsAndTheTable) {
  const CliRun run = RunTool(Args({"--json", "--save-images", "--out", folder_.Path("out")}));
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const auto record = nlohmann::json::parse(run.out.toStdString());
  EXPECT_EQ(record["command"], "polygons");
  // Five lines: a header and a figure line for each of the two groups, plus the time line, as in
  // the text output of the test above.
  EXPECT_EQ(record["lines"].size(), 5u);
  const auto& values = record["values"];
  ASSERT_EQ(values["polygons"].size(), 2u);
  EXPECT_EQ(values["polygons"][1].size(), 16u);
  // Column 5 is Weight_SUM, and its 26 matches the weight printed for group 0. Entries 1, 2 and 6
  // match its printed centre 5, 6 and its Area of 4.
  EXPECT_EQ(values["groups"][0], (std::vector<int>{1, 5, 6, 20, 6, 26, 4, 255, 255, 255, 255, 3, 4, 7, 8}));
  EXPECT_EQ(values["columns"][5], "Weight_SUM");
  EXPECT_TRUE(QFile::exists(folder_.Path("out/snipview_1.jpg")));
  EXPECT_TRUE(QFile::exists(folder_.Path("out/snipview.json")));
}

TEST_F(CliPolygonsTest, NothingInRangeAndBadInput) {
  // No pixel in range: a line, no file.
  CliRun run = RunTool({"polygons", "--save-inf", "--out", folder_.Path("none"), "--range", "0,10,200,255,0,10",
                        path_});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.startsWith("testing time:")) << run.out.toStdString();
  // With nothing found, the --out folder is not created at all.
  EXPECT_FALSE(QFile::exists(folder_.Path("none")));  // not even the folder
  // A range over the whole image leaves no outline either.
  run = RunTool({"polygons", "--range", "0,255,0,255,0,255", path_});
  EXPECT_TRUE(run.out.startsWith("testing time:")) << run.out.toStdString();
  // A 1 x 1 picture.
  PixelBuffer one = NewPixelBuffer(1, 1);
  one.fill(Qt::white);
  WritePixelBuffer(folder_.Path("one.png"), one, 95);
  EXPECT_EQ(RunTool({"polygons", folder_.Path("one.png")}).status, 0);
  // An output folder that cannot be made: exit 1 with the message.
  QFile blocker(folder_.Path("taken"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  run = RunTool(Args({"--save-inf", "--out", folder_.Path("taken/sub")}));
  EXPECT_EQ(run.status, 1);
  // This failure is reported on standard output with exit status 1, not as bad usage.
  EXPECT_EQ(run.out, "Failed to create directory\n");
  // Bad usage.
  EXPECT_EQ(RunTool({"polygons", "--shift", "-1", path_}).status, 2);
  EXPECT_EQ(RunTool({"polygons", "--range", "1,2,3", path_}).status, 2);
}
