/*
 * Tests of the flatfield command run the built tool on a rendered field with known defects and
 * check its text lines, its JSON record, its exit codes and its batch output. The fixture renders
 * the field once per test and saves it as PNG. Settings writes a limits file that each run passes
 * with --settings. Status 0 means the field was measured, even when a limit fails. Status 1 means
 * the measurement failed, with the reason on stdout. Status 2 means an unreadable input or a bad
 * limit, with nothing on stdout and the message on stderr.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_test_support.h"
#include "uniformity/flat_field.h"
#include "uniformity/flat_field_render.h"

namespace {

using Json = nlohmann::json;

// The small field with a hot pixel, a dead one and a dark spot, saved as
// PNG.
class FlatFieldCliTest : public ::testing::Test {
 protected:
  // image_ is kept so a test can measure the same pixels in-process and compare them with what the
  // tool reads back from the saved file.
  void SetUp() override {
    image_ = RenderField(SmallFieldWithDefects());
    imagePath_ = folder_.Path("field.png");
    WritePixelBuffer(imagePath_, image_, 95);
  }
  // Every call writes the same file name, so a later call replaces the earlier limits. An empty
  // argument leaves the section with no limits, which the text report shows as "Limits: none set".
  QString Settings(const QByteArray& limits) const {
    return folder_.WriteFile("limits.ini", "[flat field]\n" + limits);
  }

  TempFolder folder_;
  PixelBuffer image_;
  QString imagePath_;
};

TEST_F(FlatFieldCliTest, PrintsTheLinesOfTheWindowCommand) {
  const CliRun run = RunTool({"flatfield", "--settings", Settings(""), imagePath_});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  StringListLog log;
  // The expected text is whatever ReportFlatField logs for the in-process measurement, joined with
  // newlines and ending in one, so any change to the report wording keeps both sides equal.
  ReportFlatField(MeasureFlatField(image_), log);
  EXPECT_EQ(run.out, log.Lines().join('\n') + '\n');
  EXPECT_TRUE(run.out.contains("Limits: none set"));
}

TEST_F(FlatFieldCliTest, JsonHoldsTheFigures) {
  const CliRun run = RunTool({"--json", "flatfield", "--settings", Settings(""), imagePath_});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const Json values = Json::parse(run.out.toStdString())["values"];
  ASSERT_EQ(values["corners"].size(), 4u);
  EXPECT_GT(values["centre_box"].get<double>(), 150);
  EXPECT_NEAR(values["optical_centre"]["x"].get<double>(), 170, 3.2);
  EXPECT_NEAR(values["optical_centre"]["dy"].get<double>(), -10, 3.2);
  EXPECT_TRUE(values["colour_shading"]["r_g"].is_number());
  // The whole list is compared, so its order matters: the dead pixel at (200, 50) comes before the
  // hot one at (0, 100).
  EXPECT_EQ(values["defects"], Json::parse(R"([{"x":200,"y":50,"kind":"dead"},{"x":0,"y":100,"kind":"hot"}])"));
  ASSERT_EQ(values["blemishes"].size(), 1u);
  EXPECT_NEAR(values["blemishes"][0]["x"].get<double>(), 90, 4);
  EXPECT_TRUE(values["blemishes"][0]["diameter"].is_number());
  EXPECT_TRUE(values["blemishes"][0]["contrast"].is_number());
  EXPECT_EQ(values["pass"], true);
}

// A failed limit is a measured result: the run succeeds, says FAIL, and
// "pass" is false.
TEST_F(FlatFieldCliTest, FailedLimitExitsZeroWithPassFalse) {
  // The settings give the stuck-pixel limit first. The record still lists the corner-ratio check
  // first, and the hot and dead pixels make 2 stuck pixels, which breaks the limit of 1.
  const CliRun run =
      RunTool({"--json", "flatfield", "--settings", Settings("max_stuck_pixels=1\nmin_corner_ratio=0.3\n"), imagePath_});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const Json record = Json::parse(run.out.toStdString());
  EXPECT_EQ(record["ok"], true);
  EXPECT_EQ(record["values"]["pass"], false);
  const Json& limits = record["values"]["limits"];
  ASSERT_EQ(limits.size(), 2u);
  EXPECT_TRUE(limits[0].get<std::string>().starts_with("PASS min corner ratio ")) << limits[0];
  EXPECT_EQ(limits[1], "FAIL stuck pixels 2 <= 1");
  const auto& lines = record["lines"];
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Flat field: FAIL"), lines.end());
}

TEST_F(FlatFieldCliTest, UnreadableInputsAndBadLimitsExitTwo) {
  // The file opens with the PNG signature but holds junk after it, so it fails when decoded rather
  // than when opened.
  const QString damaged = folder_.WriteFile("damaged.png", "\x89PNG\r\n\x1a\nnot really");
  const struct {
    QStringList arguments;
    const char* message;
  } cases[] = {
      {{"flatfield", damaged}, "damaged.png"},
      {{"flatfield", folder_.Path("missing.png")}, "missing.png"},
      {{"flatfield", "--settings", Settings("max_blemishes=many\n"), imagePath_}, "max_blemishes=many"},
  };
  // Each case must exit 2, print nothing on stdout, and name the bad file or the bad setting line
  // on stderr.
  for (const auto& c : cases) {
    const CliRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_TRUE(run.out.isEmpty()) << c.message;
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
  }
}

TEST_F(FlatFieldCliTest, SmallPictureFailsWithTheReason) {
  const QString small = folder_.Path("small.png");
  FieldRecipe tiny;
  tiny.width = 16;
  tiny.height = 16;
  // 16 x 16 is below the 24 x 24 minimum, so the tool exits 1 and prints the reason as a result
  // line.
  WritePixelBuffer(small, RenderField(tiny), 95);
  const CliRun run = RunTool({"flatfield", small});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.contains("Flat field fail: the picture is smaller than 24 x 24 pixels"));
}

TEST_F(FlatFieldCliTest, IsABatchMeasurementOfTheWholeImage) {
  const QString plan = folder_.WriteFile(
      "plan.json", R"({"images": ["field.png"], "measurements": ["flatfield"]})");
  // A plan with one image and one measurement gives a single JSON record, whose values must equal
  // those of the direct --json run.
  const CliRun run = RunTool({"batch", plan, "--jobs", "1", "--settings", Settings("")});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const Json record = Json::parse(run.out.toStdString());
  EXPECT_EQ(record["measurement"], "flatfield");
  const CliRun single = RunTool({"--json", "flatfield", "--settings", Settings(""), imagePath_});
  EXPECT_EQ(record["values"], Json::parse(single.out.toStdString())["values"]);
}

}  // namespace
