/*
 * Runs the sfr and esfr commands of snipview-cli in process on the slanted-edge picture of
 * EdgeImageFileTest. It checks that their text matches what the sharpness library logs when called
 * directly on the same crop. JSON runs are checked for their figures, for how those figures relate
 * to the 200-row image height, and for the sampled ESF and MTF curves. A uniform patch must make
 * each command exit 1 with null figures. Bad usage exits 2 with nothing on standard output.
 */
#include <gtest/gtest.h>

#include "cli_test_support.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "imaging/image_file.h"
#include "imaging/buffer_ops.h"
#include "sharpness/chart_series_sink.h"
#include "sharpness/esfr.h"
#include "sharpness/sfr.h"
#include "sharpness/slanted_edge.h"
#include "test_support.h"

namespace {

using SfrCliTest = EdgeImageFileTest;

TEST_F(SfrCliTest, PrintsTheLinesOfTheWindowCommand) {
  // The crop 150,60,100,100 is the square that holds the edge.
  const CliRun run = RunTool({"sfr", "--crop", "150,60,100,100", imagePath_});
  ASSERT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
  // The same lines as the command on the same crop, but for the time.
  PixelBuffer crop = CropBuffer(image_, 150, 60, 250, 160);
  StringListLog log;
  ChartSeriesRecord chart;
  RunSfrCommand(crop, image_.size(), chart, log);
  QStringList printed = run.out.split('\n');
  // The output ends in a newline, so split leaves one empty string after the last line.
  ASSERT_EQ(printed.takeLast(), "");
  ASSERT_EQ(printed.size(), log.Lines().size());
  const QRegularExpression time(R"(^Calt time:\d+\.\d\dsec$)");
  for (int i = 0; i < printed.size(); ++i) {
    // Elapsed time differs between the two runs, so on time lines only the format is compared.
    if (time.match(log.Lines()[i]).hasMatch()) {
      EXPECT_TRUE(time.match(printed[i]).hasMatch()) << printed[i].toStdString();
    } else {
      EXPECT_EQ(printed[i], log.Lines()[i]);
    }
  }
  EXPECT_EQ(printed[1], " 300x 200 pixels (WxH)");  // the whole image, not the crop
  EXPECT_TRUE(run.err.isEmpty());
}

TEST_F(SfrCliTest, JsonCarriesTheFiguresAndTheSmoothedEsf) {
  // --json and --crop may come before the command name.
  const CliRun run = RunTool({"--json", "--crop", "150,60,100,100", "sfr", imagePath_});
  ASSERT_EQ(run.status, 0);
  const auto record = nlohmann::json::parse(run.out.toStdString());
  EXPECT_EQ(record["command"], "sfr");
  EXPECT_EQ(record["ok"], true);
  const auto& values = record["values"];
  for (const char* key : {"rise", "slope", "tilt", "undershoot", "overshoot", "per_ph", "point10", "point90", "esf"})
    EXPECT_TRUE(values.contains(key)) << key;
  EXPECT_NEAR(values["tilt"].get<double>(), 7, 0.1);
  // per_ph is the image height of 200 rows divided by the rise.
  EXPECT_NEAR(values["per_ph"].get<double>(), 200 / values["rise"].get<double>(), 1e-9);
  const auto& esf = values["esf"];
  ASSERT_GT(esf.size(), 100u);
  // The ESF's first sample lies near 0 and its last near 1, within 0.02.
  EXPECT_NEAR(esf.front()[1].get<double>(), 0, 0.02);
  EXPECT_NEAR(esf.back()[1].get<double>(), 1, 0.02);
  const std::string riseLine = record["lines"][7];
  EXPECT_EQ(riseLine, QString::asprintf("10~90%% rise=%8.3f", values["rise"].get<double>()).toStdString());
}

TEST_F(SfrCliTest, AFailedMeasurementExitsOne) {
  const CliRun run = RunTool({"sfr", "--crop", "10,10,40,40", imagePath_});  // a uniform patch
  EXPECT_EQ(run.status, 1);
  // On failure the text lines still go to standard output, and the reason goes to standard error
  // prefixed with the program and command names.
  EXPECT_EQ(run.out, "\n 300x 200 pixels (WxH)\nnot a valid MTF pattern\nFail: not a valid pattern\n");
  EXPECT_EQ(run.err, "snipview-cli: sfr failed: not a valid MTF pattern\n");

  const CliRun json = RunTool({"sfr", "--json", "--crop", "10,10,40,40", imagePath_});
  EXPECT_EQ(json.status, 1);
  const auto record = nlohmann::json::parse(json.out.toStdString());
  EXPECT_EQ(record["ok"], false);
  // Figures the run did not get to are null, never a marker.
  EXPECT_TRUE(record["values"]["rise"].is_null());
  EXPECT_TRUE(record["values"]["slope"].is_null());
  // per_ph is left out entirely rather than set to null.
  EXPECT_FALSE(record["values"].contains("per_ph"));
}

TEST_F(SfrCliTest, BadUsageExitsTwo) {
  // The cases are: no image path, a file that is not there, and a crop from 250,150 reaching
  // 350,250, past the 300 x 200 image.
  for (const QStringList& arguments : {QStringList{"sfr"}, QStringList{"sfr", folder_.Path("missing.png")},
                                       QStringList{"sfr", "--crop", "250,150,100,100", imagePath_}}) {
    const CliRun run = RunTool(arguments);
    EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(run.err.isEmpty());
  }
}

// ---------------------------------------------------------------- esfr

using EsfrCliTest = SfrCliTest;

TEST_F(EsfrCliTest, PrintsTheLinesOfTheWindowCommand) {
  const CliRun run = RunTool({"esfr", "--crop", "150,60,100,100", imagePath_});
  ASSERT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
  StringListLog log;
  // ReportEsfr gets the crop size and the full image height. The esfr output has no time line, so
  // the whole output can be compared exactly.
  ReportEsfr(MeasureEsfr(CropBuffer(image_, 150, 60, 250, 160)), EsfrChannel::Luma, QSize(100, 100),
             image_.height(), log);
  EXPECT_EQ(run.out, log.Lines().join('\n') + '\n');
  EXPECT_EQ(log.Lines().value(1), "e-SFR (ISO 12233) on 100x100 pixels, luma");
  EXPECT_TRUE(run.err.isEmpty());
}

TEST_F(EsfrCliTest, JsonCarriesTheFiguresTheCurveAndTheEsf) {
  const CliRun run = RunTool({"--json", "esfr", "--channel", "g", "--crop", "150,60,100,100", imagePath_});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const auto record = nlohmann::json::parse(run.out.toStdString());
  EXPECT_EQ(record["command"], "esfr");
  EXPECT_EQ(record["ok"], true);
  const auto& values = record["values"];
  EXPECT_EQ(values["channel"], "g");
  EXPECT_TRUE(values["failure"].is_null());
  EXPECT_EQ(values["orientation"], "vertical");
  EXPECT_NEAR(values["angle"].get<double>(), 7, 0.05);
  const double mtf50 = values["mtf50"];
  // LW/PH on the whole image's 200 rows; the line shows the same figures.
  EXPECT_NEAR(values["lwph50"].get<double>(), mtf50 * 2 * 200, 1e-9);
  // 400 is 2 x 200, the same factor as lwph50, so the line and the value agree.
  EXPECT_EQ(record["lines"][2], Fmt("e-SFR MTF50: %3.5f c/p = %6.2f LW/PH", mtf50, mtf50 * 400).toStdString());
  for (const char* key : {"mtf30", "mtf10", "mtf_nyquist", "rise"}) EXPECT_TRUE(values[key].is_number()) << key;
  const auto& curve = values["curve"];
  ASSERT_EQ(curve.size(), 101u);
  // Entry 50 of the 101-point curve lies at 0.5 cycles per pixel, and its value is the reported
  // Nyquist figure.
  EXPECT_EQ(curve[50][0], 0.5);
  EXPECT_EQ(curve[50][1], values["mtf_nyquist"]);
  ASSERT_GT(values["esf"].size(), 300u);
  // Consecutive ESF samples lie 0.25 pixel apart.
  EXPECT_NEAR(values["esf"][1][0].get<double>() - values["esf"][0][0].get<double>(), 0.25, 1e-12);
}

TEST_F(EsfrCliTest, AFailedMeasurementExitsOneWithoutFigures) {
  const CliRun run = RunTool({"esfr", "--crop", "10,10,40,40", imagePath_});  // a uniform patch
  EXPECT_EQ(run.status, 1);
  // With no edge found, the report prints its header, the reason and a separator line.
  EXPECT_EQ(run.out, "\ne-SFR (ISO 12233) on 40x40 pixels, luma\ne-SFR fail: no edge in the crop area\n"
                     "-------------------------------\n");

  EXPECT_TRUE(run.err.contains("esfr failed: no edge in the crop area")) << run.err.toStdString();

  const CliRun json = RunTool({"esfr", "--json", "--crop", "10,10,40,40", imagePath_});
  EXPECT_EQ(json.status, 1);
  const auto values = nlohmann::json::parse(json.out.toStdString())["values"];
  EXPECT_EQ(values["failure"], "no edge in the crop area");
  for (const char* key : {"mtf50", "mtf30", "mtf10", "lwph50", "mtf_nyquist", "angle", "rise"})
    EXPECT_TRUE(values[key].is_null()) << key;
  // A failed run leaves the curve empty rather than null.
  EXPECT_TRUE(values["curve"].empty());
}

TEST_F(EsfrCliTest, BadChannelExitsTwo) {
  const CliRun run = RunTool({"esfr", "--channel", "y", imagePath_});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.out.isEmpty());
  // y is not one of the four accepted channel names.
  EXPECT_TRUE(run.err.contains("--channel must be luma, r, g or b")) << run.err.toStdString();
}

}  // namespace
