/*
 * Runs the mtf command on crops of the fixture's edge image and compares the result with the same
 * measurement made in process. Measure crops image_, runs MTF_edge_python through an
 * EngineScriptHost on PythonEngine::Get() and reports through ReportMtf. It keeps the logged
 * lines, the results and the host's first script. The tests compare the printed lines except the
 * timing line, the JSON figures and curve, a failing crop, and the --script1 output.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "cli_test_support.h"
#include "imaging/image_file.h"
#include "imaging/buffer_ops.h"
#include "sharpness/mtf.h"
#include "sharpness/python_engine.h"
#include "sharpness/slanted_edge.h"
#include "test_support.h"

namespace {

class MtfCliTest : public EdgeImageFileTest {
 protected:
  // The measurement on the same crop, in process.
  struct Expected {
    QStringList lines;
    MtfResult results;
    QString script1;
  };
  // CropBuffer takes two corners, so X,Y,W,H becomes x..x+w and y..y+h. For 150,60,100,100 the
  // corners are (150,60) and (250,160). The height passed to MTF_edge_python is the whole image's,
  // not the crop's.
  Expected Measure(int x, int y, int w, int h) {
    Expected expected;
    PixelBuffer crop = CropBuffer(image_, x, y, x + w, y + h);
    EngineScriptHost host(PythonEngine::Get());
    expected.results = MTF_edge_python(image_.height(), crop, host);
    StringListLog log;
    ChartSeriesRecord chart;
    ReportMtf(expected.results, 0, chart, log);
    expected.lines = log.Lines();
    // value(0) gives an empty string when the host kept no script, so the later startsWith check
    // fails instead of indexing past the list.
    expected.script1 = host.Scripts().value(0);
    return expected;
  }
};

TEST_F(MtfCliTest, PrintsTheLinesOfTheWindowCommand) {
  const CliRun run = RunTool({"mtf", "--crop", "150,60,100,100", imagePath_});
  ASSERT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
  const Expected expected = Measure(150, 60, 100, 100);
  QStringList printed = run.out.split('\n');
  // The output ends in a newline, so split leaves one empty last element; taking and checking it
  // leaves the six printed lines.
  ASSERT_EQ(printed.takeLast(), "");
  ASSERT_EQ(printed.size(), 6);
  EXPECT_TRUE(QRegularExpression(R"(^caculate MTF spent \d+\.\d{6} s$)").match(printed[0]).hasMatch())
      << printed[0].toStdString();
  EXPECT_EQ(printed.mid(1), expected.lines.mid(1));
  EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST_F(MtfCliTest, JsonHoldsTheFiguresAndTheCurve) {
  const CliRun run = RunTool({"--json", "mtf", "--crop", "150,60,100,100", imagePath_});
  ASSERT_EQ(run.status, 0) << run.out.toStdString();
  const auto record = nlohmann::json::parse(run.out.toStdString());
  const MtfResult expected = Measure(150, 60, 100, 100).results;
  EXPECT_EQ(record["command"], "mtf");
  EXPECT_EQ(record["ok"], true);
  EXPECT_EQ(record["lines"].size(), 6u);
  const auto& values = record["values"];
  // Exact equality means the JSON doubles must carry the in-process values unchanged.
  EXPECT_EQ(values["mtf50"].get<double>(), expected.mtf50);
  EXPECT_EQ(values["mtf30"].get<double>(), expected.mtf30);
  EXPECT_EQ(values["mtf10"].get<double>(), expected.mtf10);
  EXPECT_EQ(values["lwph50"].get<double>(), expected.lwph50);
  EXPECT_EQ(values["rise"].get<double>(), expected.rise);
  EXPECT_EQ(values["rise_per_ph"].get<int>(), expected.risePerPH);
  // The curve is a list of [X, Y] pairs. Point 37 is checked as a sample of all 221.
  ASSERT_EQ(values["curve"].size(), 221u);
  EXPECT_EQ(values["curve"][37][0].get<double>(), expected.curve[37].X);
  EXPECT_EQ(values["curve"][37][1].get<double>(), expected.curve[37].Y);
}

TEST_F(MtfCliTest, AFailedMeasurementPrintsItsMessageAndExitsWithOne) {
  // A uniform crop fails with status 1. The window's lines go to stdout, and the message goes to
  // stderr with the tool and command prefix.
  const CliRun run = RunTool({"mtf", "--crop", "10,10,60,60", imagePath_});  // uniform grey
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "The edge average color sum is 0, not a valid MTF pattern\n"
                     "Calculate MTF Fail\n"
                     "-------------------------------\n");
  EXPECT_EQ(run.err, "snipview-cli: mtf failed: The edge average color sum is 0, not a valid MTF pattern\n");
  // --json is placed after the command name here and is still honoured. The record says ok false
  // and carries no values.
  const CliRun json = RunTool({"mtf", "--json", "--crop", "10,10,60,60", imagePath_});
  EXPECT_EQ(json.status, 1);
  const auto record = nlohmann::json::parse(json.out.toStdString());
  EXPECT_EQ(record["ok"], false);
  EXPECT_TRUE(record["values"].empty());
}

TEST_F(MtfCliTest, Script1PrintsTheGeneratedFirstScript) {
  const CliRun run = RunTool({"mtf", "--script1", "--crop", "150,60,100,100", imagePath_});
  ASSERT_EQ(run.status, 0);
  const QString script1 = Measure(150, 60, 100, 100).script1;
  // The script uses CRLF line ends. The tool prints it unchanged with one newline added.
  ASSERT_TRUE(script1.startsWith("import numpy as np\r\nfrom sklearn"));
  EXPECT_EQ(run.out, script1 + "\n");
}

}  // namespace
