/*
 * Runs the group and color-range commands of snipview-cli in process against a 120 x 80 PNG with
 * two blocks. It checks the exact printed lines for each grouping method, the JSON group table,
 * and how bad input is refused. The table-driven tests loop over cases and attach the argument
 * list to any mismatch. Exit status 0 means success and 1 a measurement that could not be made.
 * Status 2 means refused input, with nothing on standard output and a message on standard error.
 */
#include <gtest/gtest.h>

#include "cli_test_support.h"

#include <nlohmann/json.hpp>

#include "imaging/image_file.h"
#include "test_support.h"

namespace {

// A 120 x 80 black picture with a 20 x 20 block of (200, 180, 160) at
// (10, 10) and a 10 x 10 white block at (80, 50).
class CliGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PixelBuffer image = NewPixelBuffer(120, 80);
    image.fill(Qt::black);
    Fill(image, 10, 10, 20, 20, PackColor(200, 180, 160));
    Fill(image, 80, 50, 10, 10, clWhite);
    path_ = folder_.Path("blocks.png");
    WritePixelBuffer(path_, image, 95);
  }
  // Writes colour c into every pixel of the w x h rectangle whose top-left is (x0, y0). Callers
  // keep the rectangle inside the image.
  static void Fill(PixelBuffer& image, int x0, int y0, int w, int h, PackedColor c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Row(image, y)[x] = UnpackTriple(c);
  }
  TempFolder folder_;
  QString path_;
};

TEST_F(CliGroupTest, EachMethodPrintsTheLinesOfItsCommand) {
  // In the square case both blocks pass 150..255 on every channel. The block over 10..29 gives
  // Pixs 400 and the white block over x 80..89, y 50..59 gives 100. Without a range, only the
  // white block falls in the widened 245..255. The white method splits the first block into 255 +
  // 93 + 52 = 400 pixels. The last case's R range runs from 255 down to 150, matches nothing, and
  // still exits 0.
  const struct {
    QStringList arguments;
    QString out;
  } cases[] = {
      {{"group", "--method", "square", "--range", "150,255,150,255,150,255", path_},
       "[ 20,  20] Pixs: 400, Wgt:  98 [[ -2, -2] [ 41,  41]]\n[R:200,G:180,B:160]]\n"
       "[ 84,  54] Pixs: 100, Wgt: 392 [[ 68, 38] [101,  71]]\n[R:255,G:255,B:255]]\nGroup cnt: 2\n"},
      {{"group", "--method=weighted", "--range=150,255,150,255,150,255", "--wx", "1", "--wy", "10",
        "--distance", "2", path_},
       "[  20,   20] Pixs: 400, Wgt: 220\n[  84,   54] Pixs: 100, Wgt: 624\nGroup cnt: 2\n"},
      // Without a range the old style seeds it around the image's maxima.
      {{"group", "--method", "weighted", "--distance", "2", path_},
       "Color Range:\nR:   0 ~ 255\nG:   0 ~ 255\nB:   0 ~ 255\nEnlarge Color Range: +/-10\nGrouping Range:\n"
       "R: 245 ~ 255\nG: 245 ~ 255\nB: 245 ~ 255\n[  84,   54] Pixs: 100, Wgt: 390\nGroup cnt: 1\n"},
      // The white test's join radius, 120 div 12, splits the 20 x 20 block.
      {{"group", "--method", "white", path_},
       "4\n[ X  ,  Y  ] Pixels Cnt, weight \n[  18,   17] Pixs: 255, Wgt:  35\n[  26,   23] Pixs:  93, Wgt:  49\n"
       "[  13,   26] Pixs:  52, Wgt:  39\n[  84,   54] Pixs: 100, Wgt: 138\n"},
      {{"group", "--method", "centroid", "--distance", "2", path_},
       "2\n[ X  ,  Y  ] Pixels Cnt, weight \n[  20,   20] Pixs: 400, Wgt:  40\n[  84,   54] Pixs: 100, Wgt: 138\n"},
      {{"group", "--method", "square", "--range", "255,150,0,255,0,255", path_}, "Group cnt: 0\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunTool(c.arguments);
    // The argument list goes into the failure message because the loop runs several commands under
    // one test.
    EXPECT_EQ(run.status, 0) << c.arguments.join(' ').toStdString() << run.err.toStdString();
    EXPECT_EQ(run.out, c.out) << c.arguments.join(' ').toStdString();
  }
}

TEST_F(CliGroupTest, JsonAddsTheGroupTable) {
  const CliRun run = RunTool({"--json", "group", "--method", "square", "--range", "150,255,150,255,150,255", path_});
  ASSERT_EQ(run.status, 0);
  const auto j = nlohmann::json::parse(run.out.toStdString());
  // The first row repeats the square case's first printed line in the order x, y, pixels, weight,
  // R, G, B, then the corners -2,-2 and 41,41, which makes 11 columns.
  EXPECT_EQ(j["values"]["groups"], nlohmann::json::parse("[[20,20,400,98,200,180,160,-2,-2,41,41],"
                                                         "[84,54,100,392,255,255,255,68,38,101,71]]"));
  EXPECT_EQ(j["values"]["columns"].size(), 11u);
  // Rmin echoes the lower R end given by --range.
  EXPECT_EQ(j["values"]["range"]["Rmin"], 150);
}

TEST_F(CliGroupTest, ColorRangeOfTheCropArea) {
  // The crop 5,5,10,10 covers 5..14 on both axes, taking in black background and the block's
  // corner from 10, so each channel spans 0 up to the block's value. The crop 12,12,5,5 lies
  // wholly inside the block, so even with sigma 3 each range shrinks to one value.
  const struct {
    QStringList arguments;
    QString out;
  } cases[] = {
      {{"color-range", "--crop", "5,5,10,10", path_}, "R:   0 ~ 200\nG:   0 ~ 180\nB:   0 ~ 160\n"},
      {{"color-range", "--sigma", "3", "--crop", "12,12,5,5", path_}, "R: 200 ~ 200\nG: 180 ~ 180\nB: 160 ~ 160\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.out, c.out) << c.arguments.join(' ').toStdString();
  }
  // A 1 x 3 crop is too small to analyse and exits 1, with the message on standard output.
  const CliRun tiny = RunTool({"color-range", "--sigma", "1", "--crop", "12,12,1,3", path_});
  EXPECT_EQ(tiny.status, 1);
  EXPECT_EQ(tiny.out, "Array too small for SNR analysis\n");
}

TEST_F(CliGroupTest, BadInputIsRefusedWithStatusTwo) {
  // The cases are: a range of five values, 256 above the 8-bit limit, a letter, distance 0, an
  // unknown method, no method, a missing file, a crop whose 100 + 30 passes the 120-pixel width,
  // and sigma 6.
  const QStringList bad[] = {
      {"group", "--method", "square", "--range", "150,255,150,255,150", path_},
      {"group", "--method", "square", "--range", "150,256,150,255,150,255", path_},
      {"group", "--method", "square", "--range", "a,255,150,255,150,255", path_},
      {"group", "--method", "square", "--distance", "0", path_},
      {"group", "--method", "round", path_},
      {"group", path_},
      {"group", "--method", "square", folder_.Path("missing.png")},
      {"color-range", "--crop", "100,70,30,20", path_},
      {"color-range", "--sigma", "6", path_},
  };
  for (const QStringList& arguments : bad) {
    const CliRun run = RunTool(arguments);
    EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
    // Refused input writes nothing to standard output.
    EXPECT_TRUE(run.out.isEmpty()) << arguments.join(' ').toStdString();
    EXPECT_FALSE(run.err.isEmpty()) << arguments.join(' ').toStdString();
  }
}

}  // namespace
