/*
 * Checks the colour commands of the command-line tool end to end. Each test passes an argument
 * list to RunTool and compares the exit status and the captured standard output and error text
 * with fixed lines, or with fields of the --json record. Conversions and colour differences need
 * no files. The SNR tests share a fixture that writes a two-colour PNG into a temporary folder
 * before each test, then pass its path with an optional --crop. The cases show status 0 for a
 * measurement, 1 for a refused patch with its line on stdout, and 2 for bad arguments with an
 * empty stdout.
 */
#include <gtest/gtest.h>

#include "cli_test_support.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "colour/colour_lines.h"
#include "imaging/image_file.h"
#include "test_support.h"

namespace {

// Every case must exit 0, print exactly the expected lines and leave stderr empty. The joined
// arguments label a failing case, so the message shows which command broke.
TEST(CliColour, ConversionAndDifferenceLines) {
  const struct {
    QStringList arguments;
    QString out;
  } cases[] = {
      {{"lab", "255", "0", "0"}, "L:53.233,a:80.109,b:67.220,\n"},
      {{"lab-to-rgb", "37.986", "13.555", "14.059"}, kLabToRgbFixedLines.join('\n') + '\n'},
      {{"lab-to-rgb", "100", "0", "0"}, "[255,255,255]\n[255.00,255.01,254.98] [Gray:255.00]\n"},
      {{"deltae", "60", "5", "6", "90", "5", "6"}, kDeltaDemoLines.join('\n') + '\n'},
      // Negative numbers are arguments, not options; the first colour is
      // the reference of E94.
      {{"deltae", "50", "0", "0", "50", "-40", "-20"}, "Delat_E00 = 24.1172\nDelat_E94 = 44.7214\nDelta C00 = 24.1172\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.out, c.out) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(run.err.isEmpty());
  }
}

// The reference (50, 0, 0) is grey, so its chroma is 0 and both E94 weights for chroma and hue are
// 1. E94 is then the plain distance sqrt(40² + 20²) = 44.7214, while E00 and C00 agree at 24.1172.
TEST(CliColour, JsonCarriesTheFigures) {
  const CliRun deltas = RunTool({"--json", "deltae", "50", "0", "0", "50", "-40", "-20"});
  ASSERT_EQ(deltas.status, 0);
  const auto d = nlohmann::json::parse(deltas.out.toStdString());
  EXPECT_NEAR(d["values"]["E00"].get<double>(), 24.1172, 5e-5);
  EXPECT_NEAR(d["values"]["E94"].get<double>(), 44.7214, 5e-5);
  EXPECT_NEAR(d["values"]["C00"].get<double>(), 24.1172, 5e-5);

  const CliRun rgb = RunTool({"--json", "lab-to-rgb", "37.986", "13.555", "14.059"});
  ASSERT_EQ(rgb.status, 0);
  const auto r = nlohmann::json::parse(rgb.out.toStdString());
  // The bytes are the rounded channel values: R 117.5001 rounds up to 118, the first byte.
  EXPECT_EQ(r["values"]["bytes"], nlohmann::json({118, 81, 67}));
  EXPECT_NEAR(r["values"]["rgb"]["R"].get<double>(), 117.5001, 5e-5);
}

// Each test gets a fresh 40 x 30 PNG in its own temporary folder, so crops and averages can be
// traced from the two fills.
class CliSnrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Left half (100, 150, 200), right half (200, 100, 50).
    PixelBuffer image = NewPixelBuffer(40, 30);
    image.fill(QColor(100, 150, 200));
    for (int y = 0; y < 30; ++y)
      for (int x = 20; x < 40; ++x) Row(image, y)[x] = RGBTriple{50, 100, 200};
    imagePath_ = folder_.Path("patches.png");
    WritePixelBuffer(imagePath_, image, 95);
  }
  TempFolder folder_;
  QString imagePath_;
};

// A 2 x 2 patch inside the left half holds one colour, so its averages are the fill (100, 150,
// 200) exactly and its SNR figures come out very large but finite.
const char* kFirstPatch =
    "\n"
    "SNR WIKI (dB):\n"
    "  R:152.04, G:155.56, B:158.06, L:155.03 \n"
    "Color Average (0~255):\n"
    "  R:100.0, G:150.0, B:200.0, L:141.0 \n"
    "CIE_Lab:\n"
    "  L:60.51, a:-2.78, b:-30.94\n"
    "CCT(color temperature): 25287K\n"
    "HSL: 0.583, 0.476, 0.588\n"
    "HSV: 0.583, 0.500, 0.784\n";

TEST_F(CliSnrTest, SnrPrintsTheLinesOfAFirstMeasurement) {
  // Dragged right-down or left-up over the same 2 x 2 pixels.
  for (const char* crop : {"3,4,2,2", "5,6,-2,-2"}) {
    const CliRun run = RunTool({"snr", "--crop", crop, imagePath_});
    EXPECT_EQ(run.status, 0) << crop;
    EXPECT_EQ(run.out, kFirstPatch) << crop;
  }
}

TEST_F(CliSnrTest, WithoutCropTheWholeImageIsThePatch) {
  const CliRun run = RunTool({"--json", "snr", imagePath_});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const auto record = nlohmann::json::parse(run.out.toStdString());
  EXPECT_EQ(record["lines"][4], "  R:150.0, G:125.0, B:125.0, L:132.5 ");
  EXPECT_NEAR(record["values"]["average"]["R"].get<double>(), 150, 1e-6);
  // Red is 100 on one half and 200 on the other, so its mean is 150 and its deviation is 50. That
  // gives 20·log10(3) ≈ 9.54 dB.
  EXPECT_NEAR(record["values"]["snr"]["R"].get<double>(), 20 * std::log10(150.0 / 50), 1e-6);
  EXPECT_TRUE(record["values"]["cct"].is_number_integer());
  // The snr report carries no colour-difference lines; those belong to deltae.
  for (const auto& line : record["lines"]) EXPECT_FALSE(QString::fromStdString(line).startsWith("Delat_"));
}

TEST_F(CliSnrTest, AbsoluteDeviationLines) {
  // The crop covers columns 18 to 21 and rows 0 and 1: two columns of each colour. The figures
  // follow from mean over deviation, for example G: 20·log10(125 / 25) = 13.98 dB and L:
  // 20·log10(132.5 / 8.5) = 23.86 dB.
  const CliRun run = RunTool({"snr-absdev", "--crop", "18,0,4,2", imagePath_});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  // Half of each colour: red 100 and 200 have the mean 150 and the mean
  // absolute deviation 50, grey 141 and 124 have 132.5 and 8.5.
  EXPECT_TRUE(run.out.startsWith("\nSNR(dB):\n  R:9.54, G:13.98, B:4.44, L:23.86 \n"
                                 "AVG:\n  R:150.00, G:125.00, B:125.00, L:132.50 \nCIE_Lab:\n"))
      << run.out.toStdString();
}

// The cases fix the boundary: snr accepts a 1 x 4 column but refuses a 3 x 1 row, and snr-absdev
// refuses 1 x 4 but accepts 2 x 2.
TEST_F(CliSnrTest, TooSmallPatchFailsWithTheMessage) {
  const struct {
    const char* command;
    const char* crop;
    int status;
  } cases[] = {
      {"snr", "0,0,1,4", 0}, {"snr-absdev", "0,0,1,4", 1}, {"snr", "0,0,3,1", 1}, {"snr-absdev", "0,0,2,2", 0},
  };
  for (const auto& c : cases) {
    const CliRun run = RunTool({c.command, "--crop", c.crop, imagePath_});
    EXPECT_EQ(run.status, c.status) << c.command << " " << c.crop;
    if (c.status == 1) {
      // The message is checked only for refused patches. It goes to stdout, as a measurement line
      // does.
      EXPECT_EQ(run.out, "Array too small for SNR analysis\n");
    }
  }
}

// Every case must exit 2, print nothing on stdout and name the problem on stderr.
TEST_F(CliSnrTest, BadArgumentsExitTwo) {
  const struct {
    QStringList arguments;
    const char* message;
  } cases[] = {
      {{"lab", "x", "0", "0"}, "lab: R must be an integer from 0 to 255, got \"x\""},
      {{"lab", "1", "2.5", "0"}, "G must be an integer"},
      // Bytes only: what the window's edit boxes and a pixel can hold.
      {{"lab", "256", "0", "0"}, "lab: R must be an integer from 0 to 255, got \"256\""},
      {{"lab", "-1", "0", "0"}, "lab: R must be an integer from 0 to 255, got \"-1\""},
      {{"lab", "99999", "-5", "0"}, "lab: R must be an integer from 0 to 255, got \"99999\""},
      {{"lab", "0", "-5", "0"}, "lab: G must be an integer from 0 to 255, got \"-5\""},
      {{"lab-to-rgb", "100.5", "0", "0"}, "lab-to-rgb: L must be from 0 to 100, got \"100.5\""},
      {{"lab-to-rgb", "-1", "0", "0"}, "lab-to-rgb: L must be from 0 to 100, got \"-1\""},
      {{"lab", "1", "2"}, "usage: snipview-cli lab R G B"},
      {{"lab-to-rgb", "50", "a", "0"}, "a must be a number"},
      {{"lab-to-rgb", "1e39", "0", "0"}, "L must be a number"},
      {{"deltae", "1", "2", "3", "4", "5"}, "usage: snipview-cli deltae"},
      {{"deltae", "1", "2", "3", "4", "5", "six"}, "b2 must be a number"},
      {{"snr", "missing.png"}, "file not found"},
      {{"snr", "--crop", "30,20,20,5"}, "--crop 30,20,20,5 reaches outside the 40 x 30 image"},
      {{"snr-absdev", "--crop", "2,2,-3,4"}, "reaches outside"},
  };
  for (const auto& c : cases) {
    QStringList arguments = c.arguments;
    // Only the crop cases get the image appended. The missing.png case names its own file, and a
    // crop of 30,20,20,5 would need column 49 of a 40-wide image.
    if (arguments.contains("--crop")) arguments << imagePath_;
    const CliRun run = RunTool(arguments);
    EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
  }
}

// The help text must name each colour command with its arguments.
TEST(CliColour, HelpListsTheCommands) {
  const CliRun run = RunTool({"--help"});
  for (const char* synopsis : {"lab R G B", "lab-to-rgb L a b", "deltae L1 a1 b1 L2 a2 b2", "snr IMAGE",
                               "snr-absdev IMAGE"})
    EXPECT_TRUE(run.out.contains(synopsis)) << synopsis;
}

}  // namespace
